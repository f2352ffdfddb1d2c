// SPDX-License-Identifier: MIT
// The checker module's C entry points as three JavaScript calls over bytes,
// shared by the page and by the tests under Node. Names and contents go in
// as Uint8Arrays; every text that may hold any byte comes back as one too.

/// The API over an instantiated TarquelModule.
function TarquelApi(module) {
  const levels = ['error', 'warning', 'note'];
  const ascii = new TextDecoder('utf-8');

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

  return {
    /// What tarquel-check finds in the event file name holding bytes:
    /// the report as it prints it, the findings one by one, the counts and
    /// the 40 bytes of the accepted events in their slots.
    check(name, bytes) {
      const count = withBytes([name, bytes], (n, ns, b, bs) => module._tarquel_check(n, ns, b, bs));
      const reportBytes = bytesAt(module._tarquel_report(), module._tarquel_report_size());
      const fields = numbersAt(module._tarquel_findings(), 5 * count);
      const texts = ascii.decode(bytesAt(module._tarquel_texts(), module._tarquel_texts_size()));
      const findings = [];
      for (let i = 0; i < count; ++i) {
        const [line, column, level, start, size] = fields.subarray(5 * i, 5 * i + 5);
        findings.push({ line, column, level: levels[level], text: texts.slice(start, start + size) });
      }
      const [events, errors, warnings, firstFaultLine, firstFaultSlot] = numbersAt(module._tarquel_counts(), 5);
      return {
        reportBytes, report: ascii.decode(reportBytes), findings, events, errors, warnings, firstFaultLine,
        firstFaultSlot, table: bytesAt(module._tarquel_table(), 40),
      };
    },

    /// What tarquel does with the event file bytes: status 0 and the 40
    /// bytes of the schedule, or status 255 and the "Error: " line it prints.
    compile(bytes) {
      const status = withBytes([bytes], (b, bs) => module._tarquel_compile(b, bs));
      if (status !== 0) return { status, fault: bytesAt(module._tarquel_fault(), module._tarquel_fault_size()) };
      return { status, schedule: bytesAt(module._tarquel_schedule(), 40) };
    },

    /// What tarquel-show prints for the schedule file name holding bytes:
    /// status 0 and the table, or status 1 and its one-line error.
    show(name, bytes) {
      const status = withBytes([name, bytes], (n, ns, b, bs) => module._tarquel_show(n, ns, b, bs));
      return { status, text: bytesAt(module._tarquel_shown(), module._tarquel_shown_size()) };
    },
  };
}

if (typeof module === 'object' && module.exports) module.exports = TarquelApi;
