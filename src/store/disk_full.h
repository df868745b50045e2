#pragma once
// A message about a failure that a full disk caused says so on its second
// line, naming the folder that has no room: otherwise the user reads that a
// file could not be opened or a record not updated and looks for the fault
// elsewhere.

#include <QString>

#include <exception>

namespace store {

// The engine's DiskFull, or a file system error saying there is no space.
bool isDiskFull(const std::exception& error);

// "The disk is full: no space is left in <folder>."
QString diskFullLine(const QString& folder);

// The message with the disk-full line after its first line ("\r" breaks
// lines); the message unchanged when folder is empty.
QString withDiskFullLine(const QString& message, const QString& folder);

} // namespace store
