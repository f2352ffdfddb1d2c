// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_NAME_CASE_H
#define TARQUEL_CHECKER_NAME_CASE_H

#include <string_view>

#include "system/file.h"
#include "text/short_text.h"

/// After a complaint about File, the event file that Argument (-ePREFIX)
/// names: where File is not there but a name that differs from it only in
/// the case of ASCII letters is (in the file's name or in a directory's on
/// the way), tells ErrorOutput in one more line which name is there, that
/// tarquel upper-cases the prefix, and what to rename. Says nothing
/// otherwise. It reads directories: only for a failure.
void TellOtherCase(std::string_view Argument, const ShortText& File, NativeHandle ErrorOutput);

#endif  // TARQUEL_CHECKER_NAME_CASE_H
