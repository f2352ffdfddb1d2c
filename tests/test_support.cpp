#include "tests/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  const char* Base = std::getenv("TMPDIR");
  std::string Template = std::string(Base != nullptr && *Base != '\0' ? Base : "/tmp") + "/tarquel-test-XXXXXX";
  if (::mkdtemp(Template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Root = Template;
}

TempDir::~TempDir() {
  std::error_code Ignored;
  std::filesystem::remove_all(Root, Ignored);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> Result;
  for (const auto& Entry : std::filesystem::directory_iterator(Root)) Result.push_back(Entry.path().filename());
  std::sort(Result.begin(), Result.end());
  return Result;
}

WorkingDirectory::WorkingDirectory(const std::string& Dir) : Previous(::open(".", O_RDONLY | O_DIRECTORY)) {
  if (Previous < 0 || ::chdir(Dir.c_str()) != 0) throw std::runtime_error("chdir failed");
}

WorkingDirectory::~WorkingDirectory() {
  if (::fchdir(Previous) != 0) std::abort();
  ::close(Previous);
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  if (!Out.flush()) throw std::runtime_error("cannot write " + Path);
}

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return "<missing>";
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::string Bytes(const ScheduleBytes& Schedule) { return {Schedule.begin(), Schedule.end()}; }

std::string OldSchedule() {
  std::string Old(40, '\0');
  for (std::size_t I = 0; I < Old.size(); ++I) Old[I] = static_cast<char>(0xA0 + I);
  return Old;
}

std::string FatalMessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const FatalStop& Stop) {
    return std::string(Stop.Message.View());
  }
  ADD_FAILURE() << "no FatalStop was thrown";
  return {};
}

RuntimeStop RuntimeStopOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const RuntimeStop& Stop) {
    return Stop;
  }
  ADD_FAILURE() << "no RuntimeStop was thrown";
  return {};
}
