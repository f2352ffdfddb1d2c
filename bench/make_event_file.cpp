// SPDX-License-Identifier: MIT
// Writes a generated event file for the benchmarks:
//   make_event_file ten FILE          ten events, nothing else
//   make_event_file mixed BYTES FILE  comments, empty lines, long lines and
//                                     all three line ends, with nine events
//                                     spread through it and a tenth at its end
//   make_event_file line BYTES FILE   one comment line of BYTES bytes

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* Usage = "usage: make_event_file ten FILE | mixed BYTES FILE | line BYTES FILE\n";

/// A buffered writer over stdio that stops the program when a write fails.
struct Output {
  std::FILE* File;
  unsigned long long Written = 0;
  void Put(const std::string& Text) {
    if (std::fwrite(Text.data(), 1, Text.size(), File) != Text.size()) {
      std::perror("make_event_file: write");
      std::exit(1);
    }
    Written += Text.size();
  }
};

std::string Event(int Index) {
  return std::to_string(Index) + ":0" + std::to_string(Index % 10) + " " + std::to_string(Index * 10);
}

void Mixed(Output& Out, unsigned long long Size) {
  const char* const Ends[] = {"\r\n", "\n", "\r"};
  const std::string LongComment = ";" + std::string(700, '=') + " long comment";
  unsigned long long NextEvent = Size / 10;
  int Events = 0;
  unsigned Line = 0;
  while (Out.Written < Size) {
    const std::string End = Ends[Line % 3];
    switch (Line % 8) {
      case 0:
        Out.Put("; comment line " + std::to_string(Line) + End);
        break;
      case 1:
        Out.Put(End);
        break;
      case 2:
        Out.Put(LongComment + End);
        break;
      case 3:
        Out.Put(";" + End);
        break;
      case 4:
        Out.Put("; indented remark  with   blanks" + End);
        break;
      case 5:
        Out.Put(";" + std::string(Line % 300, ' ') + "x" + End);
        break;
      case 6:
        Out.Put(End + End);
        break;
      default:
        Out.Put("; the end of the cycle" + End);
        break;
    }
    ++Line;
    if (Out.Written >= NextEvent && Events < 9) {
      // Blank-led events, every other one with a remark that runs past the
      // 255 bytes of a line that count.
      ++Events;
      const std::string Remark = Events % 2 == 0 ? " " + std::string(400, 'r') : "";
      Out.Put("   " + Event(Events) + Remark + Ends[Events % 3]);
      NextEvent += Size / 10;
    }
  }
  Out.Put("23:59 255\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Kind = argc > 1 ? argv[1] : "";
  if (!((Kind == "ten" && argc == 3) || ((Kind == "mixed" || Kind == "line") && argc == 4))) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const char* Path = argv[argc - 1];
  Output Out{std::fopen(Path, "wb")};
  if (Out.File == nullptr) {
    std::perror(Path);
    return 1;
  }
  static char Buffer[1 << 20];
  std::setvbuf(Out.File, Buffer, _IOFBF, sizeof Buffer);
  if (Kind == "ten") {
    for (int I = 0; I < 10; ++I) Out.Put(Event(I) + "\r\n");
  } else {
    const unsigned long long Size = std::strtoull(argv[2], nullptr, 10);
    if (Kind == "mixed") {
      Mixed(Out, Size);
    } else {
      const std::string Chunk(1 << 16, 'l');
      Out.Put(";");
      while (Out.Written + Chunk.size() <= Size) Out.Put(Chunk);
      Out.Put(std::string(Size - Out.Written, 'l'));
    }
  }
  if (std::fclose(Out.File) != 0) {
    std::perror(Path);
    return 1;
  }
  return 0;
}
