// SPDX-License-Identifier: MIT
// The page's module under Node against the native programs, byte for byte:
//   node module_test.mjs GLUE.js MODULE.wasm NATIVE_BUILD SOURCE_DIR
// For every example, every file of the fuzz corpora and four 1 MiB files:
// the report equals tarquel-check's output and its exit status, each
// finding's data equals its report line, and the compile equals what
// tarquel writes or the "Error: " line it prints. Every schedule tarquel
// wrote, and a few that are no schedule, are shown as tarquel-show shows them.
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';

const [gluePath, wasmPath, native, source] = process.argv.slice(2);
if (!source) {
  console.error('usage: node module_test.mjs GLUE.js MODULE.wasm NATIVE_BUILD SOURCE_DIR');
  process.exit(2);
}
for (const program of ['tarquel', 'tarquel-check', 'tarquel-show', 'bench/make_event_file']) {
  if (!existsSync(join(native, program))) {
    console.error(`no ${program} in ${native}: build the default preset first (cmake --preset default && cmake --build --preset default)`);
    process.exit(2);
  }
}
const require = createRequire(import.meta.url);
const module = await require(gluePath)({ wasmBinary: readFileSync(wasmPath) });
const api = require(join(source, 'web/checker_api.js'))(module);

const work = mkdtempSync(join(tmpdir(), 'tarquel-web-'));
const failures = [];
const fail = (file, what) => failures.push(`${file}: ${what}`);
const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
const run = (program, args, cwd) => spawnSync(join(native, program), args, { cwd, maxBuffer: 1 << 30 });
const bytesOf = (text) => new TextEncoder().encode(text);
const PageKeeps = 1 << 20;  // the report bytes the page shows

// The editor's lines: cut as tarquel cuts them (CR, LF and CR LF each end
// one), save that a Ctrl-Z stays inside its line; every byte is in exactly
// one line or its end.
for (const [text, expected] of [
  ['', []],
  ['a', ['a']],
  ['a\n', ['a\n']],
  ['a\r\nb\rc\nd', ['a\r\n', 'b\r', 'c\n', 'd']],
  ['\r\r\n\n\r', ['\r', '\r\n', '\n', '\r']],
  ['7:30 4\x1arest\r\nnext', ['7:30 4\x1arest\r\n', 'next']],
  ['a\r\x1a\nb\x1a', ['a\r', '\x1a\n', 'b\x1a']],
  ['\x1a\x1a\r', ['\x1a\x1a\r']],
]) {
  const count = api.setDocument(Buffer.from(text, 'latin1'));
  const cut = api.lines(0, count + 1).map(({ start, length, endLength }) => {
    const piece = text.slice(start, start + length + endLength);
    return length === piece.length - endLength ? piece : '?';
  });
  if (JSON.stringify(cut) !== JSON.stringify(expected)) fail(JSON.stringify(text), `cut into ${JSON.stringify(cut)}`);
  // Any line found from any other: the marks give the same lines.
  cut.forEach((line, i) => {
    const [one] = api.lines(i, 1);
    if (text.slice(one.start, one.start + one.length + one.endLength) !== line) fail(JSON.stringify(text), `line ${i} alone differs`);
  });
}
// Many lines, with marks every few hundred: each line found alone is the
// line found in order, also after splicing lines in and out.
{
  const many = Buffer.from(Array.from({ length: 3000 }, (_, i) => `${i}${['\r\n', '\n', '\r'][i % 3]}`).join(''), 'latin1');
  let count = api.setDocument(many);
  const check = (what) => {
    const all = api.lines(0, count);
    if (all.length !== count) fail('3000 lines', `${what}: ${all.length} lines of ${count}`);
    for (const i of [0, 255, 256, 257, 511, 512, count - 1]) {
      if (JSON.stringify(api.lines(i, 1)[0]) !== JSON.stringify(all[i])) fail('3000 lines', `${what}: line ${i} alone differs`);
    }
    return all;
  };
  check('as opened');
  const at = check('as opened')[1000].start;
  count = api.splice(at, at + 5, Buffer.from('x\ny\nz\r\n'));
  if (count !== 3002) fail('3000 lines', `${count} lines after adding two`);
  check('after the splice');
  if (Buffer.compare(Buffer.from(api.documentView(at - 2, at + 7)), Buffer.from('\r\nx\ny\nz\r\n', 'latin1')) !== 0) {
    fail('3000 lines', 'the spliced bytes are not in the document');
  }
}

const files = [];
for (const name of readdirSync(join(source, 'examples')).sort()) {
  if (name.endsWith('.cfg')) files.push(join(source, 'examples', name));
}
for (const corpus of readdirSync(join(source, 'fuzz/corpus')).sort()) {
  for (const name of readdirSync(join(source, 'fuzz/corpus', corpus)).sort()) files.push(join(source, 'fuzz/corpus', corpus, name));
}
for (const [kind, ...size] of [['ten'], ['mixed', '1048576'], ['line', '1048576']]) {
  const file = join(work, `bench-${kind}.cfg`);
  if (run('bench/make_event_file', [kind, ...size, file], work).status !== 0) throw new Error(`make_event_file ${kind} failed`);
  files.push(file);
}
// A finding on every line after the tenth: the heaviest report for its size.
const everyLine = join(work, 'every-line-an-event.cfg');
writeFileSync(everyLine, Array.from({ length: 104858 }, (_, i) => `${i % 24}:${String(i % 60).padStart(2, '0')} ${i % 256}\r\n`).join(''));
files.push(everyLine);

const schedules = new Map();  // the schedules tarquel wrote, by their hex
const compileRoom = join(work, 'compile');
for (const file of files) {
  const bytes = readFileSync(file);
  const name = basename(file);
  const checked = api.check(bytesOf(name), bytes);
  const expected = run('tarquel-check', [name], dirname(file));
  if (!same(checked.reportBytes, expected.stdout)) fail(file, 'the report differs from tarquel-check');
  if (expected.status !== (checked.errors > 0 ? 1 : 0)) fail(file, `tarquel-check exits with ${expected.status}`);

  // The page keeps the first mebibyte of the report in whole lines, and
  // the findings in it, and counts the rest.
  const page = api.check(bytesOf(name), bytes, PageKeeps);
  const whole = expected.stdout;
  const keptEnd = whole.length <= PageKeeps ? whole.length : whole.lastIndexOf(10, PageKeeps - 1) + 1;
  if (!same(page.reportBytes, whole.subarray(0, keptEnd))) fail(file, "the page's part of the report is not its first lines");
  if (page.wholeBytes !== whole.length) fail(file, `the page counts ${page.wholeBytes} report bytes, not ${whole.length}`);
  const kept = page.reportBytes.filter((b) => b === 10).length;
  if (page.findings.length !== Math.min(kept, checked.findings.length) ||
      JSON.stringify(page.findings) !== JSON.stringify(checked.findings.slice(0, page.findings.length))) {
    fail(file, "the page's findings are not the first ones of the report");
  }

  const lines = checked.report.split('\n');
  checked.findings.forEach((found, i) => {
    const place = found.line === 0 ? '' : `:${found.line}:${found.column}`;
    if (`${name}${place}: ${found.level}: ${found.text}` !== lines[i]) fail(file, `finding ${i + 1} is not its report line`);
  });
  const plural = (count, one) => `${count} ${one}${count === 1 ? '' : 's'}`;
  const summary = `${name}: ${plural(checked.events, 'event')}, ${plural(checked.errors, 'error')}, ${plural(checked.warnings, 'warning')}`;
  if (lines[checked.findings.length] !== summary || lines.length !== checked.findings.length + 2) fail(file, 'the counts are not the summary line');

  rmSync(compileRoom, { recursive: true, force: true });
  spawnSync('mkdir', [compileRoom]);
  copyFileSync(file, join(compileRoom, 'qarl.cfg'));
  const compiled = api.compile(bytes);
  const tarquel = run('tarquel', [], compileRoom);
  if (tarquel.status !== compiled.status) fail(file, `tarquel exits with ${tarquel.status}, the module with ${compiled.status}`);
  if (tarquel.status === 0) {
    const written = readFileSync(join(compileRoom, 'qarl.scd'));
    if (!same(compiled.schedule, written)) fail(file, 'the schedule differs from what tarquel writes');
    const slotsWritten = Array.from({ length: 10 }, (_, i) => ({
      slot: i + 1, minutes: written.readUInt16LE(4 * i), level: written[4 * i + 2], filled: written[4 * i + 3] === 0,
    }));
    if (JSON.stringify(checked.slots) !== JSON.stringify(slotsWritten)) fail(file, "the check's slots differ from the schedule");
    schedules.set(written.toString('hex'), written);
  } else if (compiled.status === 255) {
    const out = Buffer.from(tarquel.stdout);
    const start = out.indexOf('Error: ');
    const errorLine = out.subarray(start, out.indexOf('\n', start));
    if (start < 0 || !same(compiled.fault, errorLine)) fail(file, "the fault differs from tarquel's Error: line");
  }
  if ((checked.errors === 0) !== (compiled.status === 0)) fail(file, 'the check and the compile disagree');
}

// Schedules tarquel wrote, and files tarquel-show refuses: a short one, a
// long one, an empty one, a bad state, a time past 23:59, an empty slot
// with minutes.
const shows = [...schedules.values()];
const empty = Buffer.from('ffff00ff'.repeat(10), 'hex');
const changed = (at, hex) => Buffer.concat([empty.subarray(0, at), Buffer.from(hex, 'hex'), empty.subarray(at + hex.length / 2)]);
shows.push(empty.subarray(0, 39), Buffer.concat([empty, Buffer.from([0])]), Buffer.alloc(0), changed(8, 'a0050701'),
  changed(36, 'a0050700'), changed(4, '00000000'));
shows.forEach((bytes, i) => {
  const name = `shown-${i}.scd`;
  writeFileSync(join(work, name), bytes);
  const shown = api.show(bytesOf(name), bytes);
  const expected = run('tarquel-show', [name], work);
  if (expected.status !== shown.status) fail(name, `tarquel-show exits with ${expected.status}, the module with ${shown.status}`);
  if (!same(shown.text, expected.status === 0 ? expected.stdout : expected.stderr)) fail(name, 'the text differs from tarquel-show');
});

// The page's Fix against tarquel-check --fix on the same files: the
// fixed bytes, the notes and then the report, the exit status; a file too
// large for it is refused by both and left as it is.
const fixRoom = join(work, 'fix');
mkdirSync(fixRoom);
const utf16 = (text, big) => {
  const bytes = Buffer.from(`\ufeff${text}`, 'utf16le');
  return big ? bytes.swap16() : bytes;
};
const padded = (head, size) => Buffer.concat([Buffer.from(head, 'latin1'), Buffer.alloc(size - head.length - 2, ';'), Buffer.from('\r\n')]);
const limit = api.fixLimit;
const fixes = [
  ...files.filter((file) => !file.startsWith(work)).map((file) => [basename(file), readFileSync(file)]),
  ['crlf.cfg', Buffer.from('\t7:30\t4\r\n5.45 1\r\n  # morning\r\n12am 2  ; at night\r\n20(news) 3\r\n$1G 5\r\n')],
  ['mixed-ends.cfg', Buffer.from('5h45 1\n// a\r7;15 2\r\n0x1F 3\x1a5.45 4\r\n')],
  ['utf16-little.cfg', utf16('; Kivo\r\n7:30 4\r\n5.45 caf\u00e9\r\n')],
  ['utf16-big.cfg', utf16('3pm 1\r\n', true)],
  ['utf16-euro.cfg', utf16('7:30 4 \u20ac\r\n')],
  ['nothing.cfg', Buffer.from('; nothing to fix\r\n7:30 4\r\n23:59 255\r\n')],
  ['largest.cfg', padded('5.45 1\r\n', limit)],
  ['grows-to-largest.cfg', padded('3pm 1\r\n', limit - 2)],
  ['too-large.cfg', padded('5.45 1\r\n', limit + 1)],
  ['too-large-once-fixed.cfg', padded('3pm 1\r\n', limit)],
];
let refused = 0;
for (const [name, bytes] of fixes) {
  writeFileSync(join(fixRoom, name), bytes);
  const expected = run('tarquel-check', ['--fix', name], fixRoom);
  const written = readFileSync(join(fixRoom, name));
  api.setDocument(bytes);
  const counted = api.fixDocument(bytesOf(name), false).count;
  const fixed = api.fixDocument(bytesOf(name), true);
  const after = Buffer.from(api.documentView(0, api.documentSize()));
  if (counted !== fixed.count) fail(name, `the fixes counted (${counted}) are not those made (${fixed.count})`);
  if (fixed.count < 0) {
    ++refused;
    if (expected.status !== 2 || !expected.stderr.includes('too large to fix')) fail(name, 'the page refuses to fix it, tarquel-check --fix does not');
    if (!same(after, bytes) || fixed.notes.length !== 0) fail(name, 'refused, yet the document changed or has notes');
    continue;
  }
  if (expected.status === 2) fail(name, `tarquel-check --fix refuses it: ${expected.stderr}`);
  if (!same(after, written)) fail(name, 'the fixed document differs from the file tarquel-check --fix wrote');
  if ((fixed.count === 0) !== same(written, bytes)) fail(name, `${fixed.count} fixes, yet the file ${same(written, bytes) ? 'stayed' : 'changed'}`);
  const checked = api.check(bytesOf(name), after);
  if (!same(Buffer.concat([fixed.notes, checked.reportBytes]), expected.stdout)) {
    fail(name, `the notes and report differ from tarquel-check --fix:\n${Buffer.concat([fixed.notes, checked.reportBytes])}\n---\n${expected.stdout}`);
  }
  if (expected.status !== (checked.errors > 0 ? 1 : 0)) fail(name, `tarquel-check --fix exits with ${expected.status}`);
  if (api.fixDocument(bytesOf(name), false).count !== 0) fail(name, 'the fixed document has more to fix');
}
if (refused !== 2) fail('too-large files', `${refused} refused, not the two too large`);

rmSync(work, { recursive: true, force: true });
console.log(`compared ${files.length} event files (report and compile) and ${shows.length} schedule files with the native programs,`
  + ` and ${fixes.length} event files fixed with tarquel-check --fix`);
if (failures.length > 0) {
  console.error(failures.slice(0, 40).join('\n'));
  console.error(`${failures.length} differences`);
  process.exit(1);
}
