// SPDX-License-Identifier: GPL-3.0-or-later
// Structure definition files: C-like text that defines structures for the
// memory editor's structure store.
//
//   file        = { structure } ;
//   structure   = "struct" name "{" member { member } "}" ";" ;
//   member      = [ "struct" ] type declarator { "," declarator } ";" ;
//   declarator  = name [ "[" count "]" ] ;
//   type        = a basic type of StructBasicTypes() or a structure of the
//                 same file, defined before or after its use ;
//   count       = decimal digits, or "0x"/"0X" and hexadecimal digits,
//                 1 to kMaxStructCount ;
//   name        = a letter, "_" or a non-ASCII character, then letters,
//                 digits, "_" and non-ASCII characters; at most
//                 kMaxStructNameBytes bytes in CP932; "struct" is not a name.
//
// Between the pieces: spaces, tabs, line ends, "// ..." to the end of the
// line and "/* ... */". Names are case-sensitive. A structure's size is the
// sum of its members' sizes (element size times count); nothing is inserted
// between members. The text is UTF-8 (a leading byte order mark is skipped)
// when the whole file is valid UTF-8, else CP932; no other control
// character than tab, carriage return and line feed may appear.
//
// Reading is all-or-nothing: the first error in the file (the reading
// order: text and grammar from the start, then the types of every member in
// file order, then the sizes) is reported with its line and column, and
// nothing is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "memedit/mem_edit_state.h"

// Larger files are refused without being read.
constexpr size_t kMaxStructFileBytes = 1 << 20;
// Elements of one array member.
constexpr uint32_t kMaxStructCount = 65536;
// CP932 bytes of a structure, member or type name.
constexpr size_t kMaxStructNameBytes = 63;

struct StructFileError {
  int line = 0;         // from 1; 0 when the error concerns the file as a whole
  int column = 0;       // characters from 1 (a tab is one)
  std::string message;  // UTF-8, without the position
};

// The store and the basic type table a definition file gives.
struct StructFileContents {
  std::map<std::string, StructDefinition> structures;  // names in CP932
  std::vector<BasicType> basicTypes;
};

// The basic types with their natural sizes: char, CHAR, byte, BYTE 1; short,
// SHORT, word, WORD 2; long, LONG, int, dword, DWORD, float 4; double 8.
const std::vector<BasicType>& StructBasicTypes();

// Parses the bytes of a definition file; on failure out is left as it was
// and error says why and where.
bool ParseStructFile(std::span<const uint8_t> bytes, StructFileContents& out,
                     StructFileError& error);

// Reads and parses the file at path (UTF-8 file-system path).
bool ReadStructFile(const std::string& path, StructFileContents& out, StructFileError& error);

// "3 行 5 文字目: message", or the message alone for the file as a whole.
std::string StructFileErrorText(const StructFileError& error);
