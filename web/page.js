// SPDX-License-Identifier: MIT
// The page: an event file opened (its exact bytes) or typed, checked as the
// user types, with each finding under its line, the day's slots on a
// timeline, and the schedule and the edited file to download.
(() => {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const editor = $('editor');
  const nameField = $('file-name');
  const lineEnd = $('line-end');
  const FindingsShown = 500;  // findings drawn at once; more on request
  const CtrlZ = 0x1a;
  const utf8 = new TextEncoder();

  const state = {
    api: null,
    bytes: new Uint8Array(0),  // what is checked: the opened file, or the editor's text
    checks: 0,
    schedule: null,  // the 40 bytes tarquel would write, or null
    timer: 0,
  };

  /// Each byte as the character of the same number, so that any byte shows
  /// and comes back unchanged.
  function bytesToText(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
    return text;
  }

  /// The editor's text as bytes, each line ended as chosen: a character
  /// below 256 is that byte, any other its UTF-8 bytes.
  function textToBytes(text, end) {
    const endBytes = end === 'crlf' ? [13, 10] : [10];
    const out = new Uint8Array(text.length * 3 + 1);
    let size = 0;
    for (let i = 0; i < text.length; ++i) {
      const code = text.charCodeAt(i);
      if (code === 10) {
        for (const b of endBytes) out[size++] = b;
      } else if (code < 256) {
        out[size++] = code;
      } else {
        const tail = utf8.encode(text.slice(i, code >= 0xd800 && code < 0xdc00 ? i + 2 : i + 1));
        out.set(tail, size);
        size += tail.length;
        if (tail.length === 4) ++i;
      }
    }
    return out.slice(0, size);
  }

  /// Bytes as tarquel-check shows them in a report: printable ASCII as it
  /// is, a tab as \t, any other byte as \xHH.
  function visible(bytes) {
    let text = '';
    for (const b of bytes) {
      if (b >= 0x20 && b <= 0x7e) text += String.fromCharCode(b);
      else if (b === 9) text += '\\t';
      else text += '\\x' + b.toString(16).toUpperCase().padStart(2, '0');
    }
    return text;
  }

  /// Where each line starts and how long it is, cut as tarquel cuts them: a
  /// CR LF, a CR alone and an LF alone each end one line, a Ctrl-Z ends
  /// the file.
  function cutLines(bytes) {
    const starts = [0];
    const lengths = [];
    let i = 0;
    for (; i < bytes.length; ++i) {
      const b = bytes[i];
      if (b === CtrlZ) break;
      if (b !== 13 && b !== 10) continue;
      lengths.push(i - starts[starts.length - 1]);
      if (b === 13 && bytes[i + 1] === 10) ++i;
      starts.push(i + 1);
    }
    lengths.push(i - starts[starts.length - 1]);
    return { starts, lengths };
  }

  const prefixOf = (name) => (name.endsWith('.cfg') ? name.slice(0, -4) : name);
  const twoDigits = (n) => String(n).padStart(2, '0');

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function save(name, bytes) {
    const link = element('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function showSummary(name, checked, compiled) {
    const box = $('summary');
    box.replaceChildren();
    box.classList.toggle('rejected', compiled.status !== 0);
    if (compiled.status === 0) {
      box.append(element('strong', '', `tarquel would compile ${name}`),
        ` and write ${prefixOf(name)}.scd with ${checked.events} ${checked.events === 1 ? 'event' : 'events'}.`);
    } else {
      box.append(element('strong', '', 'tarquel would stop with '), element('code', '', visible(compiled.fault)),
        ` (line ${checked.firstFaultLine}, slot ${checked.firstFaultSlot}).`);
    }
    const summaryLine = checked.report.slice(checked.report.lastIndexOf('\n', checked.report.length - 2) + 1);
    box.append(element('div', 'counts', summaryLine.slice(summaryLine.indexOf(': ') + 2)));
  }

  function showTimeline(table) {
    const bar = $('timeline-bar');
    const list = $('timeline-list');
    bar.replaceChildren();
    list.replaceChildren();
    for (let hour = 0; hour <= 24; hour += 3) {
      const tick = element('div', 'hour', `${twoDigits(hour)}:00`);
      tick.style.left = `${(hour / 24) * 100}%`;
      bar.append(tick);
    }
    for (let slot = 0; slot < 10; ++slot) {
      const minutes = table[4 * slot] | (table[4 * slot + 1] << 8);
      const level = table[4 * slot + 2];
      if (table[4 * slot + 3] !== 0) {
        list.append(element('li', 'empty', `slot ${slot + 1}: empty`));
        continue;
      }
      const time = `${twoDigits(Math.floor(minutes / 60))}:${twoDigits(minutes % 60)}`;
      const mark = element('div', 'event');
      mark.style.left = `${(minutes / 1440) * 100}%`;
      mark.title = `slot ${slot + 1}, ${time}, errorlevel ${level}`;
      mark.append(element('span', '', `${slot + 1}: ${level}`));
      bar.append(mark);
      list.append(element('li', '', `slot ${slot + 1}: ${time} \u2192 ${level}`));
    }
  }

  /// A line's bytes as one character each, so that a column is a
  /// character: a tab as an arrow, any other byte that is not printable
  /// ASCII as a middle dot.
  function lineText(bytes, start, end) {
    let text = '';
    for (let i = start; i < end; ++i) {
      const b = bytes[i];
      text += b >= 0x20 && b <= 0x7e ? String.fromCharCode(b) : b === 9 ? '\u2192' : '\u00b7';
    }
    return text;
  }

  function drawFindings(box, findings, bytes, lines, from) {
    const Window = 100;  // bytes of a line shown around the column
    let last = '';
    for (let i = from; i < Math.min(findings.length, from + FindingsShown); ++i) {
      const found = findings[i];
      const item = element('div', `finding level-${found.level}`);
      if (found.line > 0 && found.line <= lines.starts.length) {
        const start = lines.starts[found.line - 1];
        const length = lines.lengths[found.line - 1];
        const first = Math.max(0, Math.min(found.column - 1 - Window / 2, length - Window));
        const shownEnd = Math.min(length, first + Window);
        const gutter = String(found.line).padStart(6);
        const head = (first > 0 ? '\u2026' : '') + lineText(bytes, start + first, start + shownEnd) + (shownEnd < length ? '\u2026' : '');
        const code = element('pre', 'code');
        // The line once for the findings that follow one another on it.
        const key = `${found.line}:${first}`;
        if (key !== last) code.append(`${gutter} | ${head}\n`);
        last = key;
        code.append(`${' '.repeat(6)} | ${' '.repeat(found.column - 1 - first + (first > 0 ? 1 : 0))}`, element('span', 'mark', '^'));
        item.append(code);
      }
      const text = element('div', 'text');
      text.append(element('span', 'level', `${found.level}: `), found.text);
      item.append(text);
      box.append(item);
    }
    if (findings.length > from + FindingsShown) {
      const more = element('button', '', `Show more (${findings.length - from - FindingsShown} left)`);
      more.type = 'button';
      more.addEventListener('click', () => {
        more.remove();
        drawFindings(box, findings, bytes, lines, from + FindingsShown);
      });
      box.append(more);
    }
  }

  function check() {
    clearTimeout(state.timer);
    const name = nameField.value;
    const nameBytes = utf8.encode(name);
    const bytes = state.bytes;
    const began = performance.now();
    const checked = state.api.check(nameBytes, bytes);
    const compiled = state.api.compile(bytes);
    const checkedAt = performance.now();
    $('report').textContent = checked.report;
    showSummary(name, checked, compiled);
    showTimeline(checked.table);
    const box = $('findings');
    box.replaceChildren();
    if (checked.findings.length === 0) box.append(element('p', 'quiet', 'No findings.'));
    drawFindings(box, checked.findings, bytes, cutLines(bytes), 0);
    state.schedule = compiled.status === 0 ? compiled.schedule : null;
    const download = $('download-schedule');
    download.disabled = state.schedule === null;
    download.textContent = `Download ${prefixOf(name)}.scd`;
    // For tests and for the curious: how long the check took, and how many
    // checks have run.
    document.body.dataset.checkMs = (checkedAt - began).toFixed(1);
    document.body.dataset.drawMs = (performance.now() - checkedAt).toFixed(1);
    document.body.dataset.checks = String(++state.checks);
  }

  function edited() {
    state.bytes = textToBytes(editor.value, lineEnd.value);
    clearTimeout(state.timer);
    state.timer = setTimeout(check, state.bytes.length > 65536 ? 300 : 120);
  }

  async function openEventFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    nameField.value = file.name;
    const crlf = bytes.findIndex((b, i) => b === 13 && bytes[i + 1] === 10) >= 0;
    const lf = bytes.includes(10);
    if (crlf || lf) lineEnd.value = crlf ? 'crlf' : 'lf';
    editor.value = bytesToText(bytes);
    state.bytes = bytes;
    check();
  }

  async function openSchedule(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const shown = state.api.show(utf8.encode(file.name), bytes);
    $('show-name').textContent = file.name;
    $('show').textContent = new TextDecoder().decode(shown.text);
    document.body.dataset.shows = String(Number(document.body.dataset.shows || 0) + 1);
  }

  const wasmBinary = Uint8Array.from(atob(TarquelWasm), (c) => c.charCodeAt(0));
  TarquelModule({ wasmBinary }).then((module) => {
    state.api = TarquelApi(module);
    $('event-file').addEventListener('change', (event) => {
      if (event.target.files.length > 0) openEventFile(event.target.files[0]);
    });
    $('schedule-file').addEventListener('change', (event) => {
      if (event.target.files.length > 0) openSchedule(event.target.files[0]);
    });
    editor.addEventListener('input', edited);
    lineEnd.addEventListener('change', edited);
    nameField.addEventListener('input', check);
    $('download-events').addEventListener('click', () => save(nameField.value, textToBytes(editor.value, lineEnd.value)));
    $('download-schedule').addEventListener('click', () => {
      if (state.schedule) save(`${prefixOf(nameField.value)}.scd`, state.schedule);
    });
    check();
    document.body.dataset.ready = performance.now().toFixed(1);
  });
})();
