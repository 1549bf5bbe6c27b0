// One walk per stored record: a record lists its fields once, in file order, and the same walk
// writes them or reads them back, so a field can't be added on one side only.
//
// How a record uses it:
//   HRESULT SyncFoo(CSaveSync& s, SFoo& r) {
//       s.StartCrc().Value(r.a, u"a").Count(r.n, FOO_MAX, u"n").Crc(u"head");
//       return s.Result();
//   }
//   Write: CSaveSync s(file, SAVE_SYNC_WRITE, u"foo"); SyncFoo(s, copyOfRecord);
//   Read:  CSaveSync s(file, SAVE_SYNC_READ, u"foo"); SyncFoo(s, scratchRecord);
// The same walk runs over memory (a snapshot held between saves): written, the bytes are appended
// to a vector; read, they come from a buffer and a walk past its end fails as a short read does.
// Chunks, the signature and table texts belong to files and are refused there (E_INVALIDARG).
// A writer walks a record it may touch (a copy of a const one). Where the file holds something
// the record derives (a count of a list), the walk asks IsReading() and sizes the list between
// the count and its entries; nothing else depends on the direction.
//
// Errors: the first failure is kept and every later call does nothing, so a walk is a plain list
// of fields that ends with Result(). Each failure is logged once, naming the record, the field
// and the value: "save record "FONT block" entry 2, field "CRC": stored 0x1234, computed 0x4321".
// Write and short-read failures answer the Win32 error as an HRESULT (ERROR_HANDLE_EOF,
// ERROR_WRITE_FAULT); bad data answers E_SAVE_CORRUPT (0x8007049C), a chunk of a newer version
// E_SAVE_VERSION.
//
// Bounds on read: a length or count from the file is refused above its field's maximum before
// it is used, and a text is read into storage of that size only. A count that sizes memory passes
// the largest number the record can hold; a count that only drives a loop of entries, each read
// through the walk, is bounded by the file's end. A chunk's payload must fit in the file.
//
// Numbers are stored as in memory (little-endian, packed); CRCs are CRC-16 high byte first after
// the bytes they guard (SaveDataChunk.h). Main thread only; the file stays open for the walk.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/SaveRecord/SaveDataChunk.h"

enum ESaveSyncDirection { SAVE_SYNC_READ, SAVE_SYNC_WRITE };

class CSaveSync {
public:
    // `record` names the record in log lines; it must outlive the walk.
    CSaveSync(HANDLE file, ESaveSyncDirection direction, const WCHAR* record);
    // Writes to the end of `out`, which must outlive the walk.
    CSaveSync(std::vector<BYTE>& out, const WCHAR* record);
    // Reads `size` bytes at `data`, which must outlive the walk.
    CSaveSync(const BYTE* data, DWORD size, const WCHAR* record);
    // An open chunk is left with its placeholder header.
    ~CSaveSync();
    CSaveSync(const CSaveSync&) = delete;
    CSaveSync& operator=(const CSaveSync&) = delete;

    bool IsReading() const { return m_reading; }
    HRESULT Result() const { return m_hr; }
    // Names an entry of the record in later log lines; NO_ENTRY for none.
    static constexpr DWORD NO_ENTRY = 0xFFFFFFFF;
    void SetEntry(DWORD entry) { m_entry = entry; }

    // Restarts the running CRC.
    CSaveSync& StartCrc();
    // Writes the running CRC, or reads the stored one and refuses a difference.
    CSaveSync& Crc(const WCHAR* field);

    // A fixed-size value (an integer, an enum, an array or packed record of them) as in memory.
    template <class V>
    CSaveSync& Value(V& value, const WCHAR* field) {
        static_assert(std::is_trivially_copyable_v<V>, "stored values are plain bytes");
        return Bytes(&value, sizeof value, field);
    }
    CSaveSync& Bytes(void* data, DWORD size, const WCHAR* field);
    // A u32 count or length; read, a value above `max` is refused before anything uses it.
    CSaveSync& Count(DWORD& count, DWORD max, const WCHAR* field);
    // `length` raw bytes, the length stored earlier by Count. Read, the text gets exactly them;
    // written, the text must hold exactly `length` bytes.
    CSaveSync& Text(std::string& text, DWORD length, const WCHAR* field);
    // A text in the data tables' form (lsBinary2.h): read, at most maxUnits - 1 characters are
    // kept, as the tables' reader keeps them in a field of maxUnits, and a stored empty text
    // leaves the text as it was.
    CSaveSync& Text(std::u16string& text, DWORD maxUnits, const WCHAR* field);

    // A four-character tag (MakeSaveTag): written, or read and refused when it differs.
    CSaveSync& Tag(DWORD tag, const WCHAR* field);
    // "VELL" "Talvonex" (WriteSaveSignature); read, a difference is refused.
    CSaveSync& Signature();
    // Refuses the walk with E_SAVE_CORRUPT when a value read breaks a rule of the record that no
    // single field knows (a version, a pairing of fields); writing, `ok` must hold as well.
    CSaveSync& Check(bool ok, const WCHAR* field, DWORD value);

    // A tagged, versioned chunk (CSaveDataChunk) around the fields between Begin and End.
    // Read: another tag is E_SAVE_CORRUPT, a version above `version` E_SAVE_VERSION (the stored
    // one is given back through `stored` when asked), a payload larger than the rest of the file
    // E_SAVE_CORRUPT; End refuses a payload the walk did not read to its end. Chunks don't nest.
    CSaveSync& BeginChunk(DWORD tag, DWORD version, DWORD* stored = nullptr);
    CSaveSync& EndChunk();

    // Bytes from construction to the file's position now; in memory, the bytes walked.
    DWORD GetSize() const;
    // Read from memory: the bytes not yet walked.
    DWORD GetRemaining() const { return m_inSize - m_inPosition; }

private:
    CSaveSync& InrFail(HRESULT hr, const WCHAR* field, const WCHAR* why, DWORD value);
    CSaveSync& InrFailIo(HRESULT hr, const WCHAR* field);
    // Refuses a step that needs a file during a walk over memory.
    bool InrNeedsFile(const WCHAR* field);
    bool InrTell(ULONGLONG* position) const;
    HRESULT InrMemory(void* data, DWORD size);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_reading;
    const WCHAR* m_record;
    std::vector<BYTE>* m_out = nullptr;  // a walk that writes memory
    const BYTE* m_in = nullptr;          // a walk that reads memory
    DWORD m_inSize = 0;
    DWORD m_inPosition = 0;
    DWORD m_entry = NO_ENTRY;
    HRESULT m_hr = S_OK;
    WORD m_crc = 0;
    ULONGLONG m_start = 0;
    std::unique_ptr<CRWFile> m_chunkFile;  // the chunk's view of the file while it is open
    CSaveDataChunk m_chunk;
    bool m_inChunk = false;
    ULONGLONG m_chunkEnd = 0;
};

// The header of a list of saved object states (tag, u32 count, CRC-16 of those 8 bytes;
// SaveDataChunk.h). Read, another tag is refused before the CRC is checked and answers
// `wrongTag`, the codes of the lists differing there; other failures answer the walk's result.
HRESULT SyncSaveListHeader(CSaveSync& s, DWORD tag, DWORD& count, HRESULT wrongTag);
// The saved state of a manager of objects (screen objects, sounds) that holds none: an empty
// list of preset sets "AdPr", then of objects "AdvO" (20 bytes).
HRESULT MakeEmptyObjectState(std::vector<BYTE>* out);
