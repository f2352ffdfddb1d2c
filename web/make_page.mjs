// SPDX-License-Identifier: MIT
// Builds the one self-contained page: node make_page.mjs PAGE.html STYLE.css
// GLUE.js MODULE.wasm API.js SCRIPT.js VERSION OUT.html. The styles and the
// scripts (the module's bytes in base64 as TarquelWasm, the module's glue,
// the API and the page's own script) are inlined, and the content security policy allows exactly
// these two inline blocks, by their SHA-256 hashes, and the compiling of the
// module: nothing else can run and no request can be made.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [pagePath, stylePath, gluePath, wasmPath, apiPath, scriptPath, version, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node make_page.mjs PAGE.html STYLE.css GLUE.js MODULE.wasm API.js SCRIPT.js VERSION OUT.html');
  process.exit(2);
}
const read = (path) => readFileSync(path, 'utf8');
const style = read(stylePath);
const wasm = `const TarquelWasm = '${readFileSync(wasmPath).toString('base64')}';`;
const script = [wasm, read(gluePath), read(apiPath), read(scriptPath)].join('\n');
for (const [what, text, end] of [['style', style, '</style'], ['script', script, '</script']]) {
  if (text.toLowerCase().includes(end)) {
    console.error(`make_page: the ${what} holds '${end}', which would end its block early`);
    process.exit(1);
  }
}
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const policy = `default-src 'none'; script-src ${hash(script)} 'wasm-unsafe-eval'; style-src ${hash(style)}; ` +
  "base-uri 'none'; form-action 'none'";
const pieces = { POLICY: policy, STYLE: style, SCRIPT: script, VERSION: version };
let page = read(pagePath);
for (const [name, text] of Object.entries(pieces)) {
  const mark = `@${name}@`;
  if (page.split(mark).length !== 2) {
    console.error(`make_page: ${pagePath} must hold ${mark} once`);
    process.exit(1);
  }
  page = page.replace(mark, () => text);
}
writeFileSync(outPath, page);
