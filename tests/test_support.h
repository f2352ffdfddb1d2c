#ifndef TARQUEL_TESTS_TEST_SUPPORT_H
#define TARQUEL_TESTS_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "app/fatal.h"
#include "schedule/event_table.h"

/// A fresh directory under TMPDIR (or /tmp), removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::string& Path() const { return Root; }
  [[nodiscard]] std::string operator/(const std::string& Name) const { return Root + "/" + Name; }
  /// The names in the directory, sorted, without "." and "..".
  [[nodiscard]] std::vector<std::string> Names() const;

 private:
  std::string Root;
};

/// Makes Dir the working directory until the guard ends.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& Dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  int Previous;
};

void WriteFile(const std::string& Path, const std::string& Bytes);
std::string ReadFile(const std::string& Path);
std::string Bytes(const ScheduleBytes& Schedule);

/// Forty bytes that no run of the program writes: a schedule that must
/// survive a failed run untouched.
std::string OldSchedule();

/// Runs F and returns the message of the FatalStop it throws; fails the
/// test when it throws nothing or something else.
std::string FatalMessageOf(const std::function<void()>& F);

/// Runs F and returns the RuntimeStop it throws.
RuntimeStop RuntimeStopOf(const std::function<void()>& F);

#endif  // TARQUEL_TESTS_TEST_SUPPORT_H
