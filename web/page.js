// SPDX-License-Identifier: MIT
// The page: an event file opened (its exact bytes) or typed, checked as the
// user types and fixed on request as tarquel-check --fix fixes it, with
// each finding under its line, the day's slots on a timeline, and the
// schedule, the event file and the report to download.
//
// The file lives in the module (the document), which cuts its lines; the
// editor holds only a window of them, and a key touches only that window.
// An edit is spliced into the document's bytes when the re-check starts:
// the bytes the user did not touch stay as they were, line ends included,
// and what was typed goes in as UTF-8. The check runs in slices between
// the page's other work, and the page keeps only the report's first
// mebibyte and the findings in it.
(() => {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const editor = $('editor');
  const scroller = $('editor-scroll');
  const nameField = $('file-name');
  const lineEnd = $('line-end');
  const fixButton = $('fix');
  const utf8 = new TextEncoder();
  const ascii = new TextDecoder('utf-8');

  const ReportShown = 1 << 20;   // report bytes the page keeps and shows
  const FindingsShown = 100;     // findings drawn at once; more on request
  const LineHeight = 18;         // the editor's line height in CSS pixels, as page.css sets it
  const ReportLineHeight = 16;   // and the report's
  const WindowLines = 240;       // lines the editor holds at most
  const WindowBytes = 128 << 10; // and bytes
  const LongLine = 100000;       // bytes of a line shown at most
  const Margin = 60;             // lines kept beyond the screen before the window moves
  const MostPixels = 15000000;   // the tallest scroll height; more lines share pixels
  const EditPause = 150;         // ms after the last key before the re-check
  const NamePause = 250;
  const SliceMs = 8;             // the longest the check runs between other work
  const Block = 16 * 1024;       // bytes checked at a time
  const ReadChunk = 4 << 20;     // bytes of an opened file read at a time
  const Ends = { crlf: [13, 10], lf: [10], cr: [13] };
  const MostBytes = 1 << 30;     // the largest file the page opens
  const Sniffed = 8000;          // bytes of an opened file looked at for binary
  const MergePause = 1000;       // ms within which keys typed on make one step of the history
  const HistorySteps = 500;      // steps of the history kept

  const state = {
    api: null,
    lines: 0,          // the document's lines
    lastEnded: false,  // its last line has a line end (or it is empty): one more, empty row
    run: null,         // the check under way: { cancelled }
    download: null,    // the report download under way: { cancelled }
    timer: 0,
    checks: 0,
    schedule: null,    // the 40 bytes tarquel would write, or null
    openedAt: 0,       // when the file being opened was chosen
    sniff: false,      // the next check's report tells whether the opened file is UTF-16
    all: false,        // the whole file is selected, more than the editor holds
  };
  // The editor's history, of the document's bytes: each step replaced old
  // at at with now. done is undone last first; undone redone last first.
  const history = { done: [], undone: [] };
  // The lines the editor holds: [first, first + count), the document's
  // bytes [start, end). text is what the editor shows, bytes what it stands
  // for, with map[i] the byte where character i's bytes start; each key
  // changes them, and the document takes them when the re-check starts.
  const view = {
    first: 0, count: 0, rows: 1, start: 0, end: 0, text: '', bytes: new Uint8Array(0), map: new Uint32Array(1),
    dirty: false,
  };

  const prefixOf = (name) => (name.endsWith('.cfg') ? name.slice(0, -4) : name);
  const twoDigits = (n) => String(n).padStart(2, '0');
  const number = (n) => n.toLocaleString('en-US');

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function save(name, parts) {
    const link = element('a');
    link.href = URL.createObjectURL(new Blob(parts, { type: 'application/octet-stream' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A task boundary without the clamping of nested timers.
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  const nextTask = () => new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });

  // ---- Bytes as the editor shows them ----

  /// Decodes bytes[from, to) onto out: valid UTF-8 as its characters, a tab
  /// as itself, the other control bytes as their pictures (U+2400 on), and
  /// any byte that is no UTF-8 as U+FFFD; out.map gets, for each character,
  /// the offset (from base) of the byte it comes from.
  function decode(bytes, from, to, base, out) {
    const cont = (i) => i < to && (bytes[i] & 0xc0) === 0x80;
    let i = from;
    while (i < to) {
      const b = bytes[i];
      let size = 1;
      let code = 0xfffd;
      if (b < 0x80) {
        code = b === 9 || (b >= 0x20 && b < 0x7f) ? b : b === 0x7f ? 0x2421 : 0x2400 + b;
      } else if (b >= 0xc2 && b <= 0xdf && cont(i + 1)) {
        size = 2;
        code = ((b & 0x1f) << 6) | (bytes[i + 1] & 0x3f);
      } else if (b >= 0xe0 && b <= 0xef && cont(i + 1) && cont(i + 2)) {
        code = ((b & 0x0f) << 12) | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f);
        if (code >= 0x800 && (code < 0xd800 || code > 0xdfff)) size = 3;
        else code = 0xfffd;
      } else if (b >= 0xf0 && b <= 0xf4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        code = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3f) << 12) | ((bytes[i + 2] & 0x3f) << 6) | (bytes[i + 3] & 0x3f);
        if (code >= 0x10000 && code <= 0x10ffff) size = 4;
        else code = 0xfffd;
      }
      const char = String.fromCodePoint(code);
      for (let unit = 0; unit < char.length; ++unit) out.map[out.length++] = i - base;
      out.parts.push(char);
      i += size;
    }
  }

  /// The text of lines (from state.api.lines), [start, end) of the document.
  function decodeLines(lines, start, end) {
    const bytes = state.api.documentView(start, end);
    const out = { parts: [], map: new Uint32Array(end - start + 1), length: 0, cut: 0 };
    for (const line of lines) {
      const from = line.start - start;
      const shown = Math.min(line.length, LongLine);
      decode(bytes, from, from + shown, 0, out);
      if (shown < line.length) {
        out.cut = out.cut || line;
        out.parts.push('\u2026');
        out.map[out.length++] = from + shown;
      }
      if (line.endLength > 0) {
        out.parts.push('\n');
        out.map[out.length++] = from + line.length;
      }
    }
    out.map[out.length] = end - start;
    return { text: out.parts.join(''), map: out.map, cut: out.cut };
  }

  /// The typed text as bytes: UTF-8 (a lone surrogate as U+FFFD), each
  /// line end as chosen; offsets[i] is where character i's bytes start.
  function encodeTyped(text) {
    const end = Ends[lineEnd.value];
    const bytes = new Uint8Array(text.length * 3);
    const offsets = new Uint32Array(text.length);
    let at = 0;
    for (let i = 0; i < text.length; ++i) {
      offsets[i] = at;
      let code = text.charCodeAt(i);
      if (code === 10) {
        bytes.set(end, at);
        at += end.length;
        continue;
      }
      if (code >= 0xd800 && code <= 0xdfff) {
        const low = text.charCodeAt(i + 1);
        if (code < 0xdc00 && low >= 0xdc00 && low <= 0xdfff) {
          code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          offsets[++i] = at;
        } else {
          code = 0xfffd;
        }
      }
      if (code < 0x80) {
        bytes[at++] = code;
      } else if (code < 0x800) {
        bytes[at++] = 0xc0 | (code >> 6);
        bytes[at++] = 0x80 | (code & 0x3f);
      } else if (code < 0x10000) {
        bytes[at++] = 0xe0 | (code >> 12);
        bytes[at++] = 0x80 | ((code >> 6) & 0x3f);
        bytes[at++] = 0x80 | (code & 0x3f);
      } else {
        bytes[at++] = 0xf0 | (code >> 18);
        bytes[at++] = 0x80 | ((code >> 12) & 0x3f);
        bytes[at++] = 0x80 | ((code >> 6) & 0x3f);
        bytes[at++] = 0x80 | (code & 0x3f);
      }
    }
    return { bytes: bytes.subarray(0, at), offsets };
  }

  // ---- The editor's window over the document ----

  const rowsOf = () => state.lines + (state.lastEnded ? 1 : 0);
  const scale = () => Math.max(1, (rowsOf() * LineHeight) / MostPixels);
  const topOf = (line) => (line * LineHeight) / scale();

  function countLines() {
    state.lines = state.api.lineCount();
    const last = state.lines > 0 ? state.api.lines(state.lines - 1, 1)[0] : null;
    state.lastEnded = last === null || last.endLength > 0;
  }

  /// Where the caret stands as a line of the document and a character in it.
  function caretPlace(at) {
    const before = view.text.lastIndexOf('\n', at - 1);
    let line = view.first;
    for (let i = view.text.indexOf('\n'); i !== -1 && i < at; i = view.text.indexOf('\n', i + 1)) ++line;
    return { line, column: at - before - 1 };
  }

  function caretAt(place) {
    if (place.line < view.first || place.line >= view.first + view.rows) return null;
    let at = 0;
    for (let line = view.first; line < place.line; ++line) at = view.text.indexOf('\n', at) + 1;
    const end = view.text.indexOf('\n', at);
    return Math.min(at + place.column, end === -1 ? view.text.length : end);
  }

  /// Makes the editor hold the lines from first on.
  function loadWindow(first) {
    const focused = document.activeElement === editor;
    const caret = focused ? [caretPlace(editor.selectionStart), caretPlace(editor.selectionEnd)] : null;
    first = Math.max(0, Math.min(Math.floor(first), state.lines - WindowLines));
    let lines = state.api.lines(first, WindowLines);
    let bytes = 0;
    const within = lines.findIndex((line) => (bytes += Math.min(line.length, LongLine) + line.endLength) > WindowBytes);
    if (within >= 0) lines = lines.slice(0, Math.max(1, within));
    const start = lines.length > 0 ? lines[0].start : state.api.documentSize();
    const last = lines[lines.length - 1];
    const end = last ? last.start + last.length + last.endLength : start;
    const shown = decodeLines(lines, start, end);
    Object.assign(view, {
      first, count: lines.length, start, end, text: shown.text, bytes: state.api.documentView(start, end).slice(),
      map: shown.map, dirty: false,
    });
    view.rows = view.count + (first + view.count === state.lines && state.lastEnded ? 1 : 0);
    if (editor.value !== shown.text) editor.value = shown.text;
    editor.readOnly = Boolean(shown.cut);
    view.cut = Boolean(shown.cut);
    noteEditor();
    let widest = 0;
    for (const line of lines) widest = Math.max(widest, Math.min(line.length, LongLine));
    editor.style.width = `max(100%, ${widest + 4}ch)`;
    editor.style.height = `${view.rows * LineHeight}px`;
    editor.style.top = `${topOf(first)}px`;
    $('editor-space').style.height = `${Math.max(topOf(rowsOf()), topOf(first) + view.rows * LineHeight)}px`;
    if (caret) {
      const from = caretAt(caret[0]);
      const to = caretAt(caret[1]);
      if (from !== null) editor.setSelectionRange(from, to ?? from);
      else editor.setSelectionRange(0, 0);
    }
    if (state.all) editor.select();
  }

  /// The word under the editor: a line shown cut, or the whole file selected.
  function noteEditor() {
    const note = view.cut
      ? `A line here is longer than ${number(LongLine)} bytes: it is shown cut, and these lines cannot be edited on the page.`
      : state.all ? `All ${number(state.lines)} lines (${number(state.api.documentSize())} bytes) are selected: a key, `
        + 'Delete or a paste replaces the whole file, and a copy takes all of it.' : '';
    const box = $('editor-note');
    if (box.textContent !== note) box.textContent = note;
  }

  /// Takes a change of the editor's text into the window's bytes: the
  /// characters before and after the change keep their bytes, and what
  /// replaced the ones between is encoded as typed.
  function edited() {
    const old = view.text;
    const now = editor.value;
    if (old === now) return;
    let head = 0;
    const most = Math.min(old.length, now.length);
    while (head < most && old.charCodeAt(head) === now.charCodeAt(head)) ++head;
    let tail = 0;
    while (tail < most - head && old.charCodeAt(old.length - 1 - tail) === now.charCodeAt(now.length - 1 - tail)) ++tail;
    // Never half a surrogate pair on either side.
    const high = (text, i) => i >= 0 && (text.charCodeAt(i) & 0xfc00) === 0xd800;
    if (head > 0 && high(old, head - 1)) --head;
    if (tail > 0 && high(old, old.length - tail - 1)) --tail;
    const cutFrom = view.map[head];
    const cutTo = view.map[old.length - tail];
    const typed = encodeTyped(now.slice(head, now.length - tail));
    const bytes = new Uint8Array(view.bytes.length - (cutTo - cutFrom) + typed.bytes.length);
    bytes.set(view.bytes.subarray(0, cutFrom));
    bytes.set(typed.bytes, cutFrom);
    bytes.set(view.bytes.subarray(cutTo), cutFrom + typed.bytes.length);
    const map = new Uint32Array(now.length + 1);
    map.set(view.map.subarray(0, head));
    for (let i = 0; i < typed.offsets.length; ++i) map[head + i] = cutFrom + typed.offsets[i];
    const shift = cutFrom + typed.bytes.length - cutTo;
    const tailMap = view.map.subarray(old.length - tail);
    for (let i = 0; i < tailMap.length; ++i) map[now.length - tail + i] = tailMap[i] + shift;
    const cut = view.bytes.slice(cutFrom, cutTo);
    Object.assign(view, { text: now, bytes, map, dirty: true });
    remember({ at: view.start + cutFrom, old: cut, now: typed.bytes.slice() }, true);
  }

  // ---- The history ----

  const joined = (a, b) => {
    const both = new Uint8Array(a.length + b.length);
    both.set(a);
    both.set(b, a.length);
    return both;
  };

  function forget() {
    history.done.length = 0;
    history.undone.length = 0;
  }

  /// Adds a step to the history; keys typed one after another within
  /// MergePause, and deletions one after another, join the step before.
  function remember(step, typed) {
    const time = performance.now();
    const last = history.done[history.done.length - 1];
    history.undone.length = 0;
    const newline = (bytes) => bytes.includes(10) || bytes.includes(13);
    if (typed && last && last.typed && time - last.time < MergePause && !newline(step.now) && !newline(last.now)) {
      if (step.old.length === 0 && last.old.length === 0 && step.at === last.at + last.now.length) {
        last.now = joined(last.now, step.now);
        last.time = time;
        return;
      }
      if (step.now.length === 0 && last.now.length === 0 && (step.at + step.old.length === last.at || step.at === last.at)) {
        last.old = step.at === last.at ? joined(last.old, step.old) : joined(step.old, last.old);
        last.at = step.at;
        last.time = time;
        return;
      }
    }
    history.done.push({ ...step, typed, time });
    if (history.done.length > HistorySteps) history.done.shift();
  }

  /// The step that makes before into after: the bytes between their common
  /// head and tail.
  function stepBetween(before, after) {
    let head = 0;
    const most = Math.min(before.length, after.length);
    while (head < most && before[head] === after[head]) ++head;
    let tail = 0;
    while (tail < most - head && before[before.length - 1 - tail] === after[after.length - 1 - tail]) ++tail;
    return { at: head, old: before.slice(head, before.length - tail), now: after.slice(head, after.length - tail) };
  }

  /// Undoes the last step (or redoes the last undone one), and shows where.
  function travel(from, to, redo) {
    commit();
    const step = from.pop();
    if (!step) return;
    const [gone, come] = redo ? [step.old, step.now] : [step.now, step.old];
    cancelWork();
    unselectAll();
    state.api.splice(step.at, step.at + gone.length, come);
    countLines();
    to.push({ ...step, typed: false });
    $('fix-notes').replaceChildren();
    goToByte(step.at + come.length);
    scheduleCheck(0);
  }
  const undo = () => travel(history.done, history.undone, false);
  const redo = () => travel(history.undone, history.done, true);

  /// Splices the window's bytes into the document, when the user changed
  /// them. Returns whether the document changed.
  function commit() {
    if (!view.dirty) return false;
    view.dirty = false;
    cancelWork();
    state.api.splice(view.start, view.end, view.bytes);
    countLines();
    loadWindow(view.first);
    return true;
  }

  /// Moves the window when the screen nears its edge, or has left it.
  function scrolled() {
    const top = scroller.scrollTop;
    const height = scroller.clientHeight;
    const windowTop = topOf(view.first);
    const windowBottom = windowTop + view.rows * LineHeight;
    const screenRows = Math.ceil(height / LineHeight);
    let seen;
    if (top < windowTop || top + height > windowBottom) {
      seen = Math.floor((top * scale()) / LineHeight);
    } else {
      seen = view.first + (top - windowTop) / LineHeight;
      const nearTop = view.first > 0 && seen < view.first + Margin;
      const nearEnd = view.first + view.count < state.lines && seen + screenRows > view.first + view.count - Margin;
      if (!nearTop && !nearEnd) return;
    }
    if (commit()) scheduleCheck(EditPause);
    loadWindow(seen - (WindowLines - screenRows) / 2);
    scroller.scrollTop = topOf(view.first) + (seen - view.first) * LineHeight;
  }

  /// Takes the editor to line (from 1) and byte column (from 1), or to
  /// the line's end when column is Infinity, with the caret there and the
  /// line in the middle of the screen.
  function goTo(line, column) {
    if (commit()) scheduleCheck(EditPause);
    const index = Math.max(0, Math.min(line - 1, rowsOf() - 1));
    const screenRows = Math.ceil(scroller.clientHeight / LineHeight);
    loadWindow(index - (WindowLines - screenRows) / 2);
    editor.focus({ preventScroll: true });
    let at = caretAt({ line: index, column: 0 }) ?? 0;
    const lineEnd = caretAt({ line: index, column: Infinity }) ?? at;
    const base = view.map[at];
    while (at < lineEnd && view.map[at] - base < column - 1) ++at;
    editor.setSelectionRange(at, at);
    const y = topOf(view.first) + (index - view.first) * LineHeight;
    scroller.scrollTop = Math.max(0, y - Math.floor(scroller.clientHeight / 2 / LineHeight) * LineHeight);
    const x = editor.value.slice(caretAt({ line: index, column: 0 }) ?? 0, at).length * charWidth();
    if (x < scroller.scrollLeft || x > scroller.scrollLeft + scroller.clientWidth - 40) {
      scroller.scrollLeft = Math.max(0, x - scroller.clientWidth / 2);
    }
  }

  let measuredWidth = 0;
  function charWidth() {
    if (!measuredWidth) {
      const probe = element('span', '', '0'.repeat(100));
      probe.style.font = getComputedStyle(editor).font;
      probe.style.position = 'absolute';
      document.body.append(probe);
      measuredWidth = probe.getBoundingClientRect().width / 100 || 8;
      probe.remove();
    }
    return measuredWidth;
  }

  /// Takes the editor to the byte at of the document.
  function goToByte(at) {
    let low = 0;
    let high = Math.max(0, state.lines - 1);
    while (low < high) {
      const middle = Math.ceil((low + high) / 2);
      if (state.api.lines(middle, 1)[0].start <= at) low = middle;
      else high = middle - 1;
    }
    const [line] = state.lines > 0 ? state.api.lines(low, 1) : [];
    if (line && at > line.start + line.length) goTo(low + 2, 1);  // just after a line end: the next row
    else goTo(low + 1, line ? at - line.start + 1 : 1);
  }

  // ---- The whole file selected ----

  /// Selects the whole file: natively when the editor holds all of it,
  /// else as a mark that the next key, paste, cut or copy takes up.
  function selectAll() {
    if (commit()) scheduleCheck(EditPause);
    if (view.first === 0 && view.first + view.count >= state.lines) {
      editor.select();
      return;
    }
    state.all = true;
    editor.select();
    noteEditor();
  }

  function unselectAll() {
    if (!state.all) return;
    state.all = false;
    noteEditor();
  }

  /// The whole file as text, as the editor shows it.
  function wholeText() {
    return decodeLines(state.api.lines(0, state.lines), 0, state.api.documentSize()).text;
  }

  /// Replaces the whole file, which is selected, with text typed.
  function replaceAll(text) {
    state.all = false;
    cancelWork();
    const size = state.api.documentSize();
    const old = state.api.documentView(0, size).slice();
    const typed = encodeTyped(text).bytes;
    state.api.splice(0, size, typed);
    remember({ at: 0, old, now: typed.slice() }, false);
    countLines();
    noteEditor();
    goToByte(typed.length);
    scheduleCheck(EditPause);
  }

  // ---- Checking ----

  function cancelWork() {
    if (state.run) state.run.cancelled = true;
    if (state.download) state.download.cancelled = true;
    state.run = null;
    state.download = null;
  }

  function scheduleCheck(pause) {
    clearTimeout(state.timer);
    state.timer = setTimeout(check, pause);
  }

  /// Feeds the whole document to the check in slot, a slice at a time, and
  /// calls after(from) after each block; false when cancelled meanwhile.
  async function feedAll(slot, run, after) {
    const size = state.api.documentSize();
    let at = 0;
    while (at < size) {
      const began = performance.now();
      do {
        const piece = Math.min(Block, size - at);
        state.api.feedCheck(slot, at, piece);
        at += piece;
        if (after) after();
      } while (at < size && performance.now() - began < SliceMs);
      if (at < size) {
        await nextTask();
        if (run.cancelled) return false;
      }
    }
    return true;
  }

  async function check() {
    clearTimeout(state.timer);
    commit();
    cancelWork();
    const run = { cancelled: false };
    state.run = run;
    const name = nameField.value;
    const began = performance.now();
    state.api.beginCheck(0, utf8.encode(name), ReportShown, true);
    if (!(await feedAll(0, run))) return;
    const checked = state.api.finishCheck(0);
    const compiled = state.api.compileDocument();
    state.run = null;
    if (state.sniff) {
      // One word for a file that looks binary, but none for UTF-16, of which
      // the report says what it is.
      state.sniff = false;
      if (!checked.report.includes(': the file is UTF-16 (')) {
        setLive($('file-note'), element('p', '', `${name} looks like a binary file, not a text file of events: `
          + 'tarquel reads it as bytes all the same, and the findings are what it says of them.'));
      }
    }
    const checkedAt = performance.now();
    draw(name, checked, compiled);
    showFixable();
    const drawnAt = performance.now();
    // For tests and for the curious: how long the check and the drawing
    // took, and how many checks have run, once the page is painted.
    const openedAt = state.openedAt;
    state.openedAt = 0;
    requestAnimationFrame(() => setTimeout(() => {
      if (openedAt) document.body.dataset.openMs = (performance.now() - openedAt).toFixed(1);
      document.body.dataset.checkMs = (checkedAt - began).toFixed(1);
      document.body.dataset.drawMs = (drawnAt - checkedAt).toFixed(1);
      document.body.dataset.checks = String(++state.checks);
    }));
  }

  /// Puts the report into #report in pieces of ReportPiece lines, each
  /// laid out only while it is on screen: the element holds the whole text.
  function showReport(report) {
    const ReportPiece = 200;
    const box = $('report');
    box.replaceChildren();
    for (let at = 0; at < report.length;) {
      let end = at;
      for (let line = 0; line < ReportPiece && end !== -1 && end < report.length; ++line) {
        end = report.indexOf('\n', end);
        end = end === -1 ? report.length : end + 1;
      }
      const piece = element('div', 'piece', report.slice(at, end));
      const lines = report.slice(at, end).split('\n').length - 1;
      piece.style.containIntrinsicSize = `auto ${lines * ReportLineHeight}px`;
      box.append(piece);
      at = end;
    }
  }

  function draw(name, checked, compiled) {
    showTimeline(checked.slots, compiled.status === 0 ? null : checked.firstFaultLine);
    showReport(checked.report);
    const more = $('report-more');
    more.replaceChildren();
    const restBytes = checked.wholeBytes - checked.reportBytes.length;
    if (restBytes > 0) {
      const restLines = checked.wholeLines - checked.report.split('\n').length + 1;
      more.append(`The report goes on for ${number(restBytes)} more bytes (${number(restLines)} more `
        + `${restLines === 1 ? 'line' : 'lines'}) than are shown here. `);
      const button = element('button', '', 'Download the whole report');
      button.type = 'button';
      button.id = 'download-report';
      button.addEventListener('click', downloadReport);
      more.append(button);
    }
    showSummary(name, checked, compiled);
    const box = $('findings');
    box.replaceChildren();
    if (checked.wholeLines === 1) box.append(element('p', 'quiet', 'No findings.'));
    drawFindings(box, checked.kept, checked.wholeLines - 1, 0);
    state.schedule = compiled.status === 0 ? compiled.schedule : null;
    const download = $('download-schedule');
    download.disabled = state.schedule === null;
    download.textContent = `Download ${scheduleNameOf(name)}`;
  }

  /// Fix is enabled while tarquel-check --fix would change the document,
  /// and for a document too large for it, where a click says so.
  function showFixable() {
    const { count } = state.api.fixDocument(new Uint8Array(0), false);
    fixButton.disabled = count === 0;
    fixButton.title = count === 0 ? 'Nothing here that tarquel-check --fix would fix'
      : count < 0 ? 'Too large for tarquel-check --fix'
        : `${number(count)} ${count === 1 ? 'fix' : 'fixes'}, as tarquel-check --fix makes them`;
  }

  /// Makes the document what tarquel-check --fix makes of the file, with
  /// the same fixer, and shows its notes; then checks it again.
  function fix() {
    commit();
    cancelWork();
    unselectAll();
    const name = nameField.value;
    const before = state.api.documentView(0, state.api.documentSize()).slice();
    const fixed = state.api.fixDocument(utf8.encode(name), true);
    const box = $('fix-notes');
    box.replaceChildren();
    if (fixed.count < 0) {
      box.append(element('p', 'refused', `${name} is too large to fix: tarquel-check --fix takes no file larger than `
        + `${number(state.api.fixLimit)} bytes, before or after its fixes. The file is left as it is.`));
    } else if (fixed.count === 0) {
      box.append(element('p', 'quiet', 'Nothing to fix: tarquel-check --fix would leave this file as it is.'));
    } else {
      box.append(element('p', '', `Fixed as tarquel-check --fix fixes it, ${number(fixed.count)} `
        + `${fixed.count === 1 ? 'change' : 'changes'} (Ctrl+Z undoes them):`), element('pre', '', ascii.decode(fixed.notes)));
      const notes = box.querySelector('pre');
      notes.tabIndex = 0;
      notes.setAttribute('role', 'region');
      notes.setAttribute('aria-label', 'Changes made by Fix');
      remember(stepBetween(before, state.api.documentView(0, state.api.documentSize())), false);
      countLines();
      takeLineEnd();
      loadWindow(view.first);
    }
    // The button goes off once there is nothing left to fix: the focus
    // then goes to the editor rather than to nowhere.
    const focused = document.activeElement === fixButton;
    check().then(() => {
      if (focused && fixButton.disabled) editor.focus({ preventScroll: true });
    });
  }

  /// Which name tarquel -ePREFIX reads for a file called name: tarquel
  /// upper-cases the prefix, and on Linux the names must match.
  /// The -e prefix that names the event file name.
  const prefixArgument = (name) => (name.toLowerCase().endsWith('.cfg') ? name.slice(0, -4) : name);

  /// The schedule tarquel writes beside the event file name: qarl.scd with
  /// no -e, and the upper-cased prefix of -ePREFIX otherwise (KIVO.scd for
  /// kivo.cfg), as the one rule in C++ names it.
  function scheduleNameOf(name) {
    if (name === 'qarl.cfg') return 'qarl.scd';
    return `${state.api.prefixFile(utf8.encode(prefixArgument(name))).slice(0, -4)}.scd`;
  }

  function readsNote(name) {
    if (name === '') return '';
    if (name === 'qarl.cfg') return ' tarquel with no -e reads qarl.cfg.';
    const prefix = prefixArgument(name);
    const reads = state.api.prefixFile(utf8.encode(prefix));
    return reads === name ? ` tarquel -e${prefix} reads ${name}.`
      : ` tarquel -e${prefix} reads ${reads}: on Linux, rename ${name} to ${reads}.`;
  }

  /// Puts nodes into the live region box only when they say something
  /// else than it holds, so that a check that changes nothing there
  /// announces nothing.
  function setLive(box, ...nodes) {
    const made = element('div');
    made.append(...nodes);
    if (made.innerHTML !== box.innerHTML) box.replaceChildren(...made.childNodes);
  }

  function showSummary(name, checked, compiled) {
    const box = element('div');
    $('summary').classList.toggle('rejected', compiled.status !== 0);
    if (compiled.status === 0) {
      box.append(element('strong', '', `tarquel would compile ${name}`),
        ` and write ${scheduleNameOf(name)} with ${checked.events} ${checked.events === 1 ? 'event' : 'events'}.`,
        readsNote(name));
    } else {
      box.append(element('strong', '', 'tarquel would stop with '), element('code', '', compiled.visibleFault),
        ` (line ${checked.firstFaultLine}, slot ${checked.firstFaultSlot}).`);
    }
    const summary = checked.summary.trimEnd();
    box.append(element('div', 'counts', summary.slice(summary.lastIndexOf(': ') + 2)));
    setLive($('summary'), ...box.childNodes);
  }

  /// The day: each filled slot as a mark at its time, its label "slot:
  /// errorlevel" above it, raised a row wherever it would cover another's.
  function showTimeline(slots, stoppedAt) {
    const bar = $('timeline-bar');
    const list = $('timeline-list');
    bar.replaceChildren();
    list.replaceChildren();
    bar.classList.toggle('stopped', stoppedAt !== null);
    const note = stoppedAt === null ? ''
      : `tarquel would stop at line ${stoppedAt}: no schedule would be written. The marks are the events of the lines that parse.`;
    if ($('timeline-note').textContent !== note) $('timeline-note').textContent = note;
    state.shownSlots = [slots, stoppedAt];
    for (let hour = 0; hour <= 24; hour += 3) {
      const tick = element('div', 'hour', `${twoDigits(hour)}:00`);
      tick.style.left = `${(hour / 24) * 100}%`;
      bar.append(tick);
    }
    const width = bar.clientWidth || 1;
    const RowHeight = 17;
    const rowEnds = [];  // the right edge of the last label in each row, in pixels
    const filled = slots.filter((s) => s.filled).sort((a, b) => a.minutes - b.minutes || a.slot - b.slot);
    for (const { slot, minutes, level } of filled) {
      const time = `${twoDigits(Math.floor(minutes / 60))}:${twoDigits(minutes % 60)}`;
      const label = element('span', 'label', `${slot}: ${level}`);
      label.title = `slot ${slot}, ${time}, errorlevel ${level}`;
      bar.append(label);
      const labelWidth = label.offsetWidth;
      const x = (minutes / 1440) * width;
      const left = Math.max(0, Math.min(x - labelWidth / 2, width - labelWidth));
      let row = rowEnds.findIndex((end) => end + 3 <= left);
      if (row === -1) row = rowEnds.push(0) - 1;
      rowEnds[row] = left + labelWidth;
      label.style.left = `${(left / width) * 100}%`;
      label.style.bottom = `${30 + row * RowHeight}px`;
      const mark = element('div', 'event');
      mark.style.left = `${(minutes / 1440) * 100}%`;
      mark.style.height = `${30 + row * RowHeight}px`;
      mark.title = label.title;
      bar.append(mark);
    }
    bar.style.height = `${46 + Math.max(0, rowEnds.length - 1) * RowHeight}px`;
    for (const { slot, minutes, level, filled: isFilled } of slots) {
      const time = `${twoDigits(Math.floor(minutes / 60))}:${twoDigits(minutes % 60)}`;
      list.append(isFilled ? element('li', '', `slot ${slot}: ${time} \u2192 ${level}`)
        : element('li', 'empty', `slot ${slot}: empty`));
    }
  }

  /// Draws the kept findings [from, from + FindingsShown), each under its
  /// line with a mark at its column; total counts the findings of the whole
  /// report.
  function drawFindings(box, kept, total, from) {
    const Around = 100;  // characters of a line shown around the column
    let last = '';
    const found = state.api.findings(0, from, Math.min(FindingsShown, kept - from));
    for (const finding of found) {
      const item = element('div', `finding level-${finding.level}`);
      if (finding.line > 0) {
        // As in an editor's list of problems: a click or Enter takes the
        // editor to the finding's line and column.
        item.tabIndex = 0;
        item.setAttribute('role', 'button');
        item.dataset.line = finding.line;
        item.addEventListener('click', () => goTo(finding.line, finding.column));
        item.addEventListener('keydown', (event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          goTo(finding.line, finding.column);
        });
      }
      const [line] = finding.line > 0 ? state.api.lines(finding.line - 1, 1) : [];
      if (line) {
        const shown = decodeLines([{ ...line, endLength: 0 }], line.start, line.start + line.length);
        const text = shown.text;
        let column = 0;
        while (column < text.length && shown.map[column] < finding.column - 1) ++column;
        const first = Math.max(0, Math.min(column - Around / 2, text.length - Around));
        const shownEnd = Math.min(text.length, first + Around);
        const head = (first > 0 ? '\u2026' : '') + text.slice(first, shownEnd) + (shownEnd < text.length ? '\u2026' : '');
        const code = element('pre', 'code');
        // The line once for the findings that follow one another on it.
        const key = `${finding.line}:${first}`;
        if (key !== last) code.append(`${String(finding.line).padStart(6)} | ${head}\n`);
        last = key;
        code.append(`${' '.repeat(6)} | ${' '.repeat(column - first + (first > 0 ? 1 : 0))}`, element('span', 'mark', '^'));
        // Read out as its place; the line as drawn is for the eye.
        code.setAttribute('aria-hidden', 'true');
        item.append(element('span', 'unseen', `Line ${finding.line}, column ${finding.column}: `), code);
      }
      const text = element('div', 'text');
      text.append(element('span', 'level', `${finding.level}: `), finding.text);
      item.append(text);
      box.append(item);
    }
    const next = from + found.length;
    if (kept > next) {
      const more = element('button', '', `Show more (${number(kept - next)} left)`);
      more.type = 'button';
      more.addEventListener('click', () => {
        more.remove();
        drawFindings(box, kept, total, next);
      });
      box.append(more);
    } else if (total > kept) {
      box.append(element('p', 'quiet', `${number(total - kept)} more findings are in the whole report (see below).`));
    }
  }

  /// The whole report, made again in full and saved, byte for byte as
  /// tarquel-check prints it.
  async function downloadReport() {
    if (commit()) scheduleCheck(0);
    if (state.download) state.download.cancelled = true;
    const run = { cancelled: false };
    state.download = run;
    const name = nameField.value;
    const parts = [];
    state.api.beginCheck(1, utf8.encode(name), 2 ** 52, false);
    const taken = () => {
      const bytes = state.api.takeReport(1);
      if (bytes.length > 0) parts.push(bytes);
    };
    if (!(await feedAll(1, run, taken))) return;
    parts.push(state.api.finishCheck(1).reportBytes);
    if (state.download === run) state.download = null;
    save(`${prefixOf(name)}-report.txt`, parts);
  }

  // ---- Opening and saving ----

  /// New lines end as the document's first line does.
  function takeLineEnd() {
    const [first] = state.api.lines(0, 1);
    if (first && first.endLength > 0) {
      const end = state.api.documentView(first.start + first.length, first.start + first.length + 1)[0];
      lineEnd.value = first.endLength === 2 ? 'crlf' : end === 10 ? 'lf' : 'cr';
    }
  }

  /// A size in bytes as people read it: 3.0 GiB (3,221,225,472 bytes).
  function sizeText(bytes) {
    const units = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];
    let unit = 0;
    while (unit < units.length - 1 && bytes >= 1024 ** (unit + 1)) ++unit;
    return unit === 0 ? `${number(bytes)} bytes` : `${(bytes / 1024 ** unit).toFixed(1)} ${units[unit]} (${number(bytes)} bytes)`;
  }

  /// Whether bytes (a file's first) look like no text: a NUL byte, or more
  /// than one in ten a control byte that no text file holds.
  function looksBinary(bytes) {
    let odd = 0;
    for (const b of bytes) {
      if (b === 0) return true;
      if ((b < 32 && b !== 9 && b !== 10 && b !== 13 && b !== 12 && b !== 26) || b === 127) ++odd;
    }
    return odd * 10 > bytes.length;
  }

  /// Empties the page for a file it cannot open, and says why.
  function refuse(file, why) {
    forget();
    state.all = false;
    state.sniff = false;
    state.api.setDocument(new Uint8Array(0));
    countLines();
    nameField.value = 'qarl.cfg';
    $('fix-notes').replaceChildren();
    view.dirty = false;
    loadWindow(0);
    scroller.scrollTop = 0;
    setLive($('file-note'), element('p', 'refused', why));
    return check();
  }

  async function openEventFile(file) {
    state.openedAt = performance.now();
    cancelWork();
    clearTimeout(state.timer);
    if (file.size > MostBytes) {
      return refuse(file, `${file.name} is not opened: it is ${sizeText(file.size)}, and the page opens files up to `
        + `${sizeText(MostBytes)}. tarquel-check checks a file of any size.`);
    }
    const filling = state.api.openDocument(file.size);
    if (!filling) {
      return refuse(file, `${file.name} is not opened: the browser gave no room for its ${sizeText(file.size)}.`
        + ' tarquel-check checks a file of any size.');
    }
    for (let at = 0; at < file.size; at += ReadChunk) {
      filling.fill(new Uint8Array(await file.slice(at, at + ReadChunk).arrayBuffer()), at);
    }
    filling.done();
    forget();
    state.all = false;
    countLines();
    nameField.value = file.name;
    $('fix-notes').replaceChildren();
    $('file-note').replaceChildren();
    state.sniff = looksBinary(state.api.documentView(0, Math.min(Sniffed, file.size)));
    takeLineEnd();
    view.dirty = false;
    loadWindow(0);
    scroller.scrollTop = 0;
    await check();
  }

  /// Keys that act on the whole file rather than the editor's window:
  /// Ctrl+Home, Ctrl+End and Ctrl+A, and the history's Ctrl+Z, Ctrl+Y and
  /// Ctrl+Shift+Z.
  function editorKey(event) {
    const control = (event.ctrlKey || event.metaKey) && !event.altKey;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (control && (key === 'z' || key === 'y')) {
      event.preventDefault();
      if (key === 'y' || event.shiftKey) redo();
      else undo();
      return;
    }
    if (control && key === 'a') {
      event.preventDefault();
      selectAll();
      return;
    }
    if (['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown'].includes(key)) {
      unselectAll();
    }
    if (control && !event.shiftKey && (key === 'Home' || key === 'End')) {
      event.preventDefault();
      if (key === 'Home') goTo(1, 1);
      else goTo(rowsOf(), Infinity);
    }
  }

  async function openSchedule(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const shown = state.api.show(utf8.encode(file.name), bytes);
    $('show-name').textContent = file.name;
    $('show').textContent = ascii.decode(shown.text);
    document.body.dataset.shows = String(Number(document.body.dataset.shows || 0) + 1);
  }

  const wasmBinary = Uint8Array.from(atob(TarquelWasm), (c) => c.charCodeAt(0));
  TarquelModule({ wasmBinary }).then((module) => {
    state.api = TarquelApi(module);
    state.api.setDocument(new Uint8Array(0));
    countLines();
    loadWindow(0);
    $('event-file').addEventListener('change', (event) => {
      if (event.target.files.length > 0) openEventFile(event.target.files[0]);
    });
    $('schedule-file').addEventListener('change', (event) => {
      if (event.target.files.length > 0) openSchedule(event.target.files[0]);
    });
    editor.addEventListener('input', () => {
      edited();
      scheduleCheck(EditPause);
    });
    editor.addEventListener('keydown', editorKey);
    editor.addEventListener('beforeinput', (event) => {
      if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') {
        event.preventDefault();
        if (event.inputType === 'historyUndo') undo();
        else redo();
      } else if (state.all) {
        event.preventDefault();
        if (event.inputType.startsWith('delete')) replaceAll('');
        else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') replaceAll('\n');
        else replaceAll(event.data ?? event.dataTransfer?.getData('text/plain') ?? '');
      }
    });
    for (const kind of ['copy', 'cut']) {
      editor.addEventListener(kind, (event) => {
        if (!state.all) return;
        event.preventDefault();
        event.clipboardData.setData('text/plain', wholeText());
        if (kind === 'cut') replaceAll('');
      });
    }
    editor.addEventListener('mousedown', unselectAll);
    // A file dropped anywhere on the page opens as the inputs open it.
    const carriesFiles = (event) => Array.from(event.dataTransfer?.types ?? []).includes('Files');
    document.addEventListener('dragover', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    });
    document.addEventListener('drop', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      const [file] = event.dataTransfer.files;
      if (!file) return;
      if (file.name.toLowerCase().endsWith('.scd')) openSchedule(file);
      else openEventFile(file);
    });
    // The timeline's labels are placed in pixels: again when its width changes.
    let timelineWidth = 0;
    new ResizeObserver(() => {
      const width = $('timeline-bar').clientWidth;
      if (width === timelineWidth || !state.shownSlots) return;
      timelineWidth = width;
      showTimeline(...state.shownSlots);
    }).observe($('timeline-bar'));
    // And for the page's width in print, and back.
    const redrawTimeline = () => {
      if (state.shownSlots) showTimeline(...state.shownSlots);
    };
    window.addEventListener('beforeprint', redrawTimeline);
    window.addEventListener('afterprint', redrawTimeline);
    matchMedia('print').addEventListener('change', redrawTimeline);
    scroller.addEventListener('scroll', scrolled);
    nameField.addEventListener('input', () => scheduleCheck(NamePause));
    fixButton.addEventListener('click', fix);
    $('download-events').addEventListener('click', () => {
      if (commit()) scheduleCheck(0);
      save(nameField.value, [state.api.documentView(0, state.api.documentSize())]);
    });
    $('download-schedule').addEventListener('click', () => {
      if (state.schedule) save(scheduleNameOf(nameField.value), [state.schedule]);
    });
    check();
    document.body.dataset.ready = performance.now().toFixed(1);
  });
})();
