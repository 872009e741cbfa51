// Texts made of language strings and arguments, for the messages the spooler shows for the driver.
#pragma once

#include "windows.h"

namespace driverui {

// Formats into |buffer| of |cch| characters (always terminated when cch > 0) and sets |needed| to
// the characters the whole text takes with its terminator. Items: "%!" the language string whose
// id is the next argument (UINT), "%s" a WCHAR string (null: a blank), "%d", "%u", "%x", "%X" an
// int, "%c" a character; "%" and any other character gives that character.
void FormatResString(HMODULE language, WCHAR *buffer, DWORD cch, DWORD *needed, LPCWSTR format, ...);

}  // namespace driverui
