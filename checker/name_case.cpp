// SPDX-License-Identifier: MIT
#include "checker/name_case.h"

#include <algorithm>
#include <array>

#include "checker/fix_files.h"
#include "schedule/file_names.h"
#include "text/text_out.h"
#include "text/visible.h"

void TellOtherCase(std::string_view Argument, const ShortText& File, NativeHandle ErrorOutput) {
  // The name as the disk has it, one part at a time: each part that is not
  // there as it stands takes the first spelling that is. A part is never
  // longer than the name, and a spelling has the part's length.
  ShortText OnDisk = File;
  bool Differs = false;
  std::size_t Spellings = 0;  // of the last part, in the directory found
  const std::string_view Wanted = File.View();
  for (std::size_t Start = 0; Start < Wanted.size();) {
    const std::size_t End = std::min(Wanted.find('/', Start), Wanted.size());
    const std::string_view Part = Wanted.substr(Start, End - Start);
    if (!Part.empty() && Part != "." && Part != "..") {
      const ShortText Directory = Start == 0 ? ShortText(".") : ShortText(OnDisk.View().substr(0, Start));
      std::array<char, ShortText::MaxLength> Near{};
      OtherCase Found;
      if (FindOtherCase(Directory.CStr(), Part, Near, Found) != 0) return;
      if (!Found.Exact) {
        if (Found.Count == 0) return;
        Differs = true;
        for (std::size_t I = 0; I < Part.size(); ++I) OnDisk[Start + I] = Near[I];
      }
      Spellings = Found.Count + (Found.Exact ? 1 : 0);
    }
    Start = End + 1;
  }
  if (!Differs) return;
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    PutQuoted(Out, OnDisk, Checker.Quoting);
    if (Spellings > 1) {
      Out.Put(" and ");
      PutNumber(Out, Spellings - 1);
      Out.Put(Spellings == 2 ? " more spelling of it are there" : " more spellings of it are there");
    } else {
      Out.Put(" is there");
    }
    // The whole argument is upper-cased: no -e reads a lower-case letter.
    Out.Put(", but tarquel upper-cases what follows -e, so tarquel ");
    PutVisible(Out, Argument, Checker.Quoting);
    Out.Put(" reads ");
    PutQuoted(Out, File, Checker.Quoting);
    Out.Put(Spellings > 1 ? ": rename one to " : ": rename it to ");
    PutQuoted(Out, File, Checker.Quoting);
    if (OnDisk == EventFileName(DefaultFilePrefix)) Out.Put(", or run tarquel with no -e, which reads it");
  });
}
