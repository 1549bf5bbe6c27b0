// The system-settings file "TalvonexSys.bin" in the save folder: the settings record, the key
// assignment and the analog settings, written and read together.
//
//   0   "VELL" "Talvonex" "SYSM", u32 version 0, CRC-16 of bytes 0..19
//   22  the 97 record fields in the file's own order (288 bytes), CRC-16 of them
//   312 the "KyAI" key-assignment block, then 17 "AKSt" analog chunks
//
// Every failure is logged with its source line. Main thread only.
#pragma once

#include "Common/SystemOption/AnalogKeySetting.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Common/SystemOption/SystemInf.h"

constexpr const WCHAR* SYSTEM_INF_FILE_NAME = u"TalvonexSys.bin";
constexpr DWORD SYSTEM_INF_VERSION = 0;
constexpr DWORD SYSTEM_INF_FIELD_COUNT = 97;
constexpr DWORD SYSTEM_INF_FIELDS_SIZE = 288;
constexpr DWORD SYSTEM_INF_FIELDS_OFFSET = 22;

// The three globals from and to the save folder's file. Load: the file must exist; a failure
// leaves the globals partly defaults and partly read, and the caller resets them. Save refuses
// with a message box and 0x80040202 while the configuration-mode flag is on.
HRESULT LoadSystemInf();
HRESULT SaveSystemInf();
// The three globals to their defaults.
void ResetSystemInf();

// The file at a path (at most 259 characters): Read opens an existing file, Write replaces it
// whole or not at all (WritePlayerDataFile). The optional size receives the bytes read or written.
HRESULT ReadSystemInfFile(const WCHAR* path, CSystemInf* record, CKeyAssignInfo* keys,
                          CAnalogKeySettingPack* analog, DWORD* size);
HRESULT WriteSystemInfFile(const WCHAR* path, const CSystemInf* record, const CKeyAssignInfo* keys,
                           const CAnalogKeySettingPack* analog, DWORD* size);

// At the handle's position. Write: E_INVALIDARG for a null record or key table. Read:
// E_INVALIDARG for a null argument; 0x8007049C for a wrong signature, tag, version or CRC; after
// a good header the three objects are first reset to their defaults. Short reads and writes
// answer the Win32 error (ERROR_HANDLE_EOF, ERROR_WRITE_FAULT) as an HRESULT; the key and analog
// blocks answer their own codes.
HRESULT ReadSystemInfStream(HANDLE file, CSystemInf* record, CKeyAssignInfo* keys,
                            CAnalogKeySettingPack* analog, DWORD* size);
HRESULT WriteSystemInfStream(HANDLE file, const CSystemInf* record, const CKeyAssignInfo* keys,
                             const CAnalogKeySettingPack* analog, DWORD* size);
