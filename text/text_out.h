// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TEXT_TEXT_OUT_H
#define TARQUEL_TEXT_TEXT_OUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_text.h"

/// Where formatted text goes, piece by piece: a console buffer, a fixed
/// room, a test's string. Nothing here allocates.
class TextWriter {
 public:
  virtual void Put(std::string_view Text) = 0;

 protected:
  TextWriter() = default;
  ~TextWriter() = default;
  TextWriter(const TextWriter&) = default;
  TextWriter& operator=(const TextWriter&) = default;
};

/// Collects what is put into a fixed room of Capacity bytes; what does not
/// fit is cut.
template <std::size_t Capacity>
class FixedText final : public TextWriter {
 public:
  void Put(std::string_view Text) override { Used += Text.copy(Room.data() + Used, Capacity - Used); }
  [[nodiscard]] std::string_view View() const { return {Room.data(), Used}; }
  void Clear() { Used = 0; }

 private:
  // Only the bytes before Used are ever read, so the room is not cleared.
  std::array<char, Capacity> Room;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t Used = 0;
};

/// A TextWriter onto anything that takes Put(std::string_view): a buffered
/// output, say.
template <typename Sink>
class WriterOnto final : public TextWriter {
 public:
  explicit WriterOnto(Sink& Into) : Target(&Into) {}
  void Put(std::string_view Text) override { Target->Put(Text); }

 private:
  Sink* Target;
};

/// Appends what is put to a ShortText, which keeps its first 255 bytes.
class ShortTextWriter final : public TextWriter {
 public:
  explicit ShortTextWriter(ShortText& Into) : Text(&Into) {}
  void Put(std::string_view Piece) override { Text->Append(Piece); }

 private:
  ShortText* Text;
};

/// Puts Value in decimal, at least Width digits wide, padded with Fill in
/// front.
void PutNumber(TextWriter& Out, std::uint64_t Value, std::size_t Width = 0, char Fill = ' ');

/// Puts the low Digits (at most 8) hexadecimal digits of Value, upper case.
void PutHex(TextWriter& Out, std::uint32_t Value, std::size_t Digits);

/// Puts a time of day as the event file writes it, H:MM, or as the tables
/// show it, HH:MM, when HourWidth is 2.
void PutClockTime(TextWriter& Out, std::uint64_t Hour, std::uint64_t Minute, std::size_t HourWidth = 1);

/// Puts "1 event" or "2 events": Count, a blank and One or Many.
void PutCount(TextWriter& Out, std::uint64_t Count, std::string_view One, std::string_view Many);

#endif  // TARQUEL_TEXT_TEXT_OUT_H
