// SPDX-License-Identifier: MIT
// The checker module's C entry points as JavaScript calls over bytes,
// shared by the page and by the tests under Node. Names and contents go in
// as Uint8Arrays; every text that may hold any byte comes back as one too.
// The event file is held once, in the module, as the document.

/// The API over an instantiated TarquelModule.
function TarquelApi(module) {
  const levels = ['error', 'warning', 'note'];
  const ascii = new TextDecoder('utf-8');
  const FindingFields = 5;
  const Everything = 2 ** 52;  // a report size no file reaches

  /// Calls run(pointer, size) for each of the Uint8Arrays in parts, copied
  /// into the module's memory, and frees them after.
  function withBytes(parts, run) {
    const rooms = parts.map((bytes) => {
      const room = module._tarquel_alloc(bytes.length);
      module.HEAPU8.set(bytes, room);
      return room;
    });
    try {
      return run(...rooms.flatMap((room, i) => [room, parts[i].length]));
    } finally {
      rooms.forEach((room) => module._tarquel_free(room));
    }
  }
  // A copy, since the module's memory can move when it grows.
  const bytesAt = (pointer, size) => module.HEAPU8.slice(pointer, pointer + size);
  const numbersAt = (pointer, count) => module.HEAPF64.slice(pointer / 8, pointer / 8 + count);

  const api = {
    // ---- The document: the event file the page shows and checks ----

    /// Makes the document size bytes long; fill(bytes, at) puts bytes at at,
    /// and done() cuts the lines and returns how many there are. null when
    /// the module has no room for size bytes (the document is then empty).
    openDocument(size) {
      if (!module._tarquel_doc_reset(size)) return null;
      return {
        fill: (bytes, at) => module.HEAPU8.set(bytes, module._tarquel_doc() + at),
        done: () => module._tarquel_doc_marked(),
      };
    },
    setDocument(bytes) {
      const filling = api.openDocument(bytes.length);
      filling.fill(bytes, 0);
      return filling.done();
    },
    documentSize: () => module._tarquel_doc_size(),
    lineCount: () => module._tarquel_doc_lines(),
    /// The document's bytes [start, end): a view that holds until the next
    /// call into the module.
    documentView(start, end) {
      const at = module._tarquel_doc();
      return module.HEAPU8.subarray(at + start, at + end);
    },
    /// Replaces the bytes [from, to) with bytes; returns the line count.
    splice(from, to, bytes) {
      const at = module._tarquel_doc_splice(from, to, bytes.length);
      module.HEAPU8.set(bytes, at);
      return module._tarquel_doc_marked_from(from);
    },
    /// count lines from line first (from 0), as the reader cuts them save
    /// that a Ctrl-Z stays inside its line: [{ start, length, endLength }].
    lines(first, count) {
      const found = module._tarquel_lines(first, count);
      const numbers = numbersAt(module._tarquel_lines_found(), 3 * found);
      const lines = [];
      for (let i = 0; i < found; ++i) {
        lines.push({ start: numbers[3 * i], length: numbers[3 * i + 1], endLength: numbers[3 * i + 2] });
      }
      return lines;
    },

    // ---- Checking the document, block by block ----

    /// Starts a check in slot (0 or 1) of the document as the event file
    /// name: the report is kept while it fits in keep bytes, and the
    /// findings with it when keepFindings.
    beginCheck(slot, name, keep, keepFindings) {
      withBytes([name], (n, ns) => module._tarquel_check_begin(slot, n, ns, keep, keepFindings ? 1 : 0));
    },
    feedCheck: (slot, from, size) => module._tarquel_check_feed(slot, from, size),
    /// The report made since the last takeReport, which then forgets it.
    takeReport(slot) {
      const bytes = bytesAt(module._tarquel_report(slot), module._tarquel_report_size(slot));
      module._tarquel_report_taken(slot);
      return bytes;
    },
    /// Ends the check: the kept report, the whole report's size, the
    /// counts, the summary line and the slots.
    finishCheck(slot) {
      const kept = module._tarquel_check_finish(slot);
      const reportBytes = bytesAt(module._tarquel_report(slot), module._tarquel_report_size(slot));
      const [events, errors, warnings, firstFaultLine, firstFaultSlot] = numbersAt(module._tarquel_counts(slot), 5);
      const numbers = numbersAt(module._tarquel_slots(slot), 30);
      const slots = [];
      for (let i = 0; i < 10; ++i) {
        slots.push({ slot: i + 1, minutes: numbers[3 * i], level: numbers[3 * i + 1], filled: numbers[3 * i + 2] === 1 });
      }
      return {
        reportBytes, report: ascii.decode(reportBytes), kept, wholeBytes: module._tarquel_report_bytes(slot),
        wholeLines: module._tarquel_report_lines(slot),
        summary: ascii.decode(bytesAt(module._tarquel_summary(slot), module._tarquel_summary_size(slot))),
        events, errors, warnings, firstFaultLine, firstFaultSlot, slots,
      };
    },
    /// The kept findings [from, from + count) of the finished check in slot.
    findings(slot, from, count) {
      const fields = numbersAt(module._tarquel_findings(slot) + 8 * FindingFields * from, FindingFields * count);
      const texts = module.HEAPU8.subarray(module._tarquel_texts(slot));
      const found = [];
      for (let i = 0; i < count; ++i) {
        const [line, column, level, start, size] = fields.subarray(FindingFields * i, FindingFields * i + FindingFields);
        found.push({ line, column, level: levels[level], text: ascii.decode(texts.subarray(start, start + size)) });
      }
      return found;
    },
    /// What tarquel-check finds in the event file name holding bytes, at
    /// once: the report (kept up to keep bytes), all the findings kept with
    /// it, the counts and the slots of the accepted events.
    check(name, bytes, keep = Everything) {
      api.setDocument(bytes);
      api.beginCheck(1, name, keep, true);
      api.feedCheck(1, 0, bytes.length);
      const checked = api.finishCheck(1);
      checked.findings = api.findings(1, 0, checked.kept);
      return checked;
    },

    // ---- Fixing the document ----

    /// The fixes tarquel-check --fix makes to the document as the event
    /// file name, made when apply: { count, notes }, notes the changes as it
    /// prints them (when apply); count -1 when the document or its fixed
    /// form is larger than fixLimit bytes, and then nothing changes.
    fixDocument(name, apply) {
      const count = withBytes([name], (n, ns) => module._tarquel_fix(n, ns, apply ? 1 : 0));
      return { count, notes: bytesAt(module._tarquel_fix_notes(), module._tarquel_fix_notes_size()) };
    },
    fixLimit: module._tarquel_fix_limit(),

    // ---- Compiling and showing ----

    /// What tarquel does with the document: status 0 and the 40 bytes of the
    /// schedule, or status 255 and the "Error: " line it prints (fault), and
    /// that line as the report shows bytes (visibleFault).
    compileDocument() {
      const status = module._tarquel_compile();
      if (status !== 0) {
        return {
          status, fault: bytesAt(module._tarquel_fault(), module._tarquel_fault_size()),
          visibleFault: ascii.decode(bytesAt(module._tarquel_visible_fault(), module._tarquel_visible_fault_size())),
        };
      }
      return { status, schedule: bytesAt(module._tarquel_schedule(), 40) };
    },
    compile(bytes) {
      api.setDocument(bytes);
      return api.compileDocument();
    },

    /// What tarquel-show prints for the schedule file name holding bytes:
    /// status 0 and the table, or status 1 and its one-line error.
    show(name, bytes) {
      const status = withBytes([name, bytes], (n, ns, b, bs) => module._tarquel_show(n, ns, b, bs));
      return { status, text: bytesAt(module._tarquel_shown(), module._tarquel_shown_size()) };
    },

    /// The event file that tarquel -ePREFIX reads, for prefix's bytes: the
    /// prefix upper-cased, then .cfg.
    prefixFile(prefix) {
      const size = withBytes([prefix], (p, ps) => module._tarquel_prefix_file(p, ps));
      return ascii.decode(bytesAt(module._tarquel_prefix_file_name(), size));
    },
  };
  return api;
}

if (typeof module === 'object' && module.exports) module.exports = TarquelApi;
