/*
 * Turns a slot header, a thumbnail and the game's save data into one slot file and back, and
 * checks such a file against its MD5 trailer. A write builds the file in memory, going back to
 * fill in sizes and offsets known only later, then digests the result and hands it out in one
 * piece. The record functions take a direction, so reading and writing share one field order. A
 * read parses the head in file order and then jumps to the stored body offset. Plain reads do not
 * compare the digest; the verify functions do, and they rewind the file so that parsing can
 * follow.
 */
#include "Common/SaveControl/LocalSaveFile.h"

#include <cstring>
#include <string>

#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveRecord/PlayerDataFile.h"
#include "Common/SaveRecord/SaveDataChunk.h"
#include "Common/SaveControl/SaveDataInterface.h"
#include "Common/SaveRecord/SaveSyncName.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/DirectGraphics/PngUtility.h"
#include "Lib/app/Log.h"
#include "Lib/app/MD5.h"
#include "Platform/win/FileCallHold.h"
#include "Platform/win/WinFile.h"

namespace {

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr DWORD kPngHeadSize = 24;  // signature, IHDR length and tag, width, height

// PNG stores its numbers with the highest byte first: 00 00 00 64 gives 100. Each byte is widened
// to DWORD before the shift, so a first byte of 0x80 or more does not run into the sign bit of an
// int.
DWORD InrBigEndian(const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
           static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
}

// The position counts from the start of the file, whatever the current position is. The signed
// copy exists because SetFilePosition takes a pointer to a signed distance.
HRESULT InrSeek(HANDLE file, ULONGLONG position) {
    const LONGLONG distance = static_cast<LONGLONG>(position);
    return SetFilePosition(file, &distance, FILE_BEGIN);
}

}  // namespace

// The PNG's length is known only once it is encoded, so a zero size goes out first and is
// overwritten afterwards; the handle must therefore allow seeking. For a block at 169 with a
// 5000-byte PNG the end is 5173, and 5173 - 169 - 4 gives the size 5000.
HRESULT WriteThumbnailBlock(HANDLE file, CSurface* surface, UINT width, UINT height) {
    if (!surface) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"thumbnail block : no surface");
    ULONGLONG start = 0, end = 0;
    HRESULT hr = GetFilePosition(file, &start);
    const DWORD placeholder = 0;
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, &placeholder, sizeof placeholder, nullptr);
    const RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (SUCCEEDED(hr)) hr = WriteSurfaceAsPng(file, surface, &rect);
    if (SUCCEEDED(hr)) hr = GetFilePosition(file, &end);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : not written : hr=0x%08x", hr);
    const DWORD size = static_cast<DWORD>(end - start - sizeof placeholder);
    hr = InrSeek(file, start);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, &size, sizeof size, nullptr);
    // Whatever the caller writes next must follow the picture. Without this seek it would land on
    // the PNG's first bytes, just behind the size.
    if (SUCCEEDED(hr)) hr = InrSeek(file, end);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : size not written : hr=0x%08x", hr);
    return S_OK;
}

// All seeks here are relative to the first byte after the size field. The picture is judged by its
// first 24 bytes before the decoder sees it, and these checks also run when there is no surface to
// fill.
HRESULT ReadThumbnailBlock(HANDLE file, CSurface* surface) {
    DWORD size = 0;
    HRESULT hr = ReadSaveBytes(file, &size, sizeof size, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : size not read : hr=0x%08x", hr);
    ULONGLONG position = 0, fileSize = 0;
    hr = GetFilePosition(file, &position);
    if (SUCCEEDED(hr)) hr = GetFileSize64(file, &fileSize);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : file size : hr=0x%08x", hr);
    // The size and the picture's own size come from the file: both are checked before any decode.
    if (position > fileSize || size > fileSize - position)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"thumbnail block : size %u, %llu bytes left", size,
                     position <= fileSize ? fileSize - position : 0);
    // A size of 0 is a valid empty block: the surface keeps its content and the answer is S_OK.
    if (size > 0) {
        BYTE head[kPngHeadSize];
        if (size < kPngHeadSize)
            return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"thumbnail block : size %u is no picture", size);
        hr = ReadSaveBytes(file, head, sizeof head, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : picture not read : hr=0x%08x", hr);
        // In a PNG the 8-byte signature is followed by the IHDR chunk's length and tag, 4 bytes
        // each, which puts the width at 16 and the height at 20.
        const DWORD width = InrBigEndian(head + 16), height = InrBigEndian(head + 20);
        if (std::memcmp(head, kPngSignature, sizeof kPngSignature) != 0 || width > SAVE_THUMBNAIL_WIDTH ||
            height > SAVE_THUMBNAIL_HEIGHT)
            return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"thumbnail block : picture of %u x %u, at most %u x %u",
                         width, height, SAVE_THUMBNAIL_WIDTH, SAVE_THUMBNAIL_HEIGHT);
        // The check above has consumed the first 24 bytes, and the decoder has to start at the
        // signature.
        hr = InrSeek(file, position);
        if (SUCCEEDED(hr) && surface)
            hr = LoadPngToSurfaceChecked(surface, nullptr, file, u"thumbnail", surface->GetFormat(), false, nullptr,
                                         nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : picture not decoded : hr=0x%08x", hr);
    }
    // The end comes from the stored size, not from where the decoder stopped, so the position is
    // the same with or without a surface. The sum cannot pass the end of the file, as the size was
    // checked against the bytes left.
    hr = InrSeek(file, position + size);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : hr=0x%08x", hr);
    return S_OK;
}

namespace {

constexpr DWORD kFileTag = MakeSaveTag("LOCL");
constexpr DWORD kHeaderTag = MakeSaveTag("HDR_");
// The file holds fewer units than memory does: 18 of 37 for the title and 32 of 65 for the
// comment. At 2 bytes a unit they make the "HDR_" record 139 bytes long, so the thumbnail block
// starts at 30 + 139 = 169; another count here would move everything behind it.
constexpr DWORD kTitleStoredUnits = 18;
constexpr DWORD kCommentStoredUnits = 32;
// The u32 body start and its 2-byte CRC, as InrSyncBodyStart lays them out.
constexpr DWORD kBodyHeaderSize = 6;
constexpr DWORD kDigestBlock = 1024;

// The "LOCL" record: versions and the body offset.
HRESULT InrSyncFileRecord(HANDLE file, ESaveSyncDirection direction, DWORD* format, DWORD* headerVersion,
                          DWORD* bodyOffset) {
    CSaveSync s(file, direction, u"slot file LOCL");
    s.StartCrc().Tag(kFileTag, u"tag").Value(*format, u"format version").Value(*headerVersion, u"header version");
    s.Value(*bodyOffset, u"body offset").Crc(u"CRC");
    return s.Result();
}

// The order of the calls is the file layout for both directions, so a field moved here makes
// existing files unreadable. The two version fields of the header are not part of this record;
// they come from "LOCL". When reading, the fields go straight into *h, so a failure can leave it
// partly filled.
HRESULT InrSyncHeaderRecord(HANDLE file, ESaveSyncDirection direction, SLocalSaveHeader* h) {
    CSaveSync s(file, direction, u"slot header HDR_");
    s.StartCrc().Tag(kHeaderTag, u"tag").Value(h->reserved, u"reserved").Value(h->saveTime, u"save time");
    s.Value(h->playTime, u"play time").Value(h->sceneKind, u"scene kind").Value(h->colourClass, u"colour class");
    s.Value(h->flagWord, u"flag word").Value(h->scenarioByte, u"scenario byte");
    s.Value(h->optionByte, u"option byte");
    SyncStoredName(s, h->title, SLOT_TITLE_UNITS, kTitleStoredUnits, u"title");
    SyncStoredName(s, h->comment, SLOT_COMMENT_UNITS, kCommentStoredUnits, u"comment");
    s.Crc(u"CRC");
    return s.Result();
}

// A record of its own, because a write makes it twice: once to hold the place before the data and
// once with the real value.
HRESULT InrSyncBodyStart(HANDLE file, ESaveSyncDirection direction, DWORD* bodyStart) {
    CSaveSync s(file, direction, u"slot body start");
    s.StartCrc().Value(*bodyStart, u"body start").Crc(u"CRC");
    return s.Result();
}

}  // namespace

// Only reading accepts the older format; InrWriteLocalSave puts SLOT_FORMAT_VERSION into each file
// it makes.
HRESULT CheckLocalSaveFormatVersion(DWORD version) {
    if (version == SLOT_FORMAT_VERSION || version == SLOT_FORMAT_VERSION_OLD) return S_OK;
    return LogHr(E_SAVE_VERSION, SRC_LOC, LOG_ERROR, u"slot file : format version 0x%08x", version);
}

namespace {

// Slot files are read whole into memory up to this size; a larger one is read from the disk as it
// stands, so a huge file costs no huge allocation.
constexpr ULONGLONG kInMemoryLimit = 64ull << 20;

// The MD5 of the file's first `size` bytes; a disk file is read from its start, to `size`.
HRESULT InrDigestOfFile(IRFile* file, ULONGLONG size, BYTE (&computed)[MD5_DIGEST_SIZE]) {
    CMD5 md5;
    md5.Init();
    // A file held in memory is digested where it lies.
    if (const std::string* bytes = Platform::MemoryFileBytes(file->GetHandle())) {
        // The cast loses nothing: both callers refuse sizes that do not fit 32 bits. This branch
        // leaves the file position alone while the other one moves it, so callers seek before
        // their next read or write.
        md5.Update(bytes->data(), static_cast<DWORD>(size));
    } else {
        const HRESULT hr = file->SeekTo(0, FILE_BEGIN);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : not read : hr=0x%08x", hr);
        BYTE block[kDigestBlock];
        // Reads stop exactly at `size`, so a trailer behind it stays out of the digest. 2500 bytes
        // are taken as 1024, 1024 and 452; a size of 0 reads nothing.
        for (ULONGLONG left = size; left > 0;) {
            const DWORD n = static_cast<DWORD>(left < kDigestBlock ? left : kDigestBlock);
            const HRESULT hr = file->Read(block, n);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : not read : hr=0x%08x", hr);
            md5.Update(block, n);
            left -= n;
        }
    }
    if (!md5.Final(computed)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"slot file : digest not finished");
    return S_OK;
}

// Writes front to back with zeros for the body offset and the body start, and goes back for each
// once its value is known. The digest has to come last, since it covers those corrected fields
// too. The file must be empty and positioned at its start, because the seeks below use absolute
// offsets.
HRESULT InrWriteLocalSave(IRWFile* file, const SLocalSaveHeader* header, CSurface* thumbnail, ILocalSaveData* data) {
    const HANDLE h = file->GetHandle();
    // Thousands of fields: each call skips the handle table.
    const Platform::CFileCallHold hold(h);
    // If the save data has no thumbnail to offer either, the pointer stays null and
    // WriteThumbnailBlock ends the write with E_INVALIDARG.
    if (!thumbnail && data->GetPrivateDataSet()) thumbnail = data->GetPrivateDataSet()->GetThumbnail();
    DWORD format = SLOT_FORMAT_VERSION, headerVersion = SLOT_HEADER_VERSION, bodyOffset = 0;
    // The record function takes a pointer it may write through, as it also serves reading; the
    // copy keeps the caller's header const.
    SLocalSaveHeader copy = *header;
    HRESULT hr = WriteSaveSignature(h, nullptr);
    if (SUCCEEDED(hr)) hr = InrSyncFileRecord(h, SAVE_SYNC_WRITE, &format, &headerVersion, &bodyOffset);
    if (SUCCEEDED(hr)) hr = InrSyncHeaderRecord(h, SAVE_SYNC_WRITE, &copy);
    if (SUCCEEDED(hr)) hr = WriteThumbnailBlock(h, thumbnail, SAVE_THUMBNAIL_WIDTH, SAVE_THUMBNAIL_HEIGHT);
    ULONGLONG position = 0;
    if (SUCCEEDED(hr)) hr = GetFilePosition(h, &position);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : head not written : hr=0x%08x", hr);
    // Leaves room for the 6 bytes added to the offset further down, so that the body start still
    // fits a DWORD.
    if (position > 0xFFFFFFFFull - kBodyHeaderSize)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"slot file : body offset %llu beyond 4 GiB", position);
    // The "LOCL" record again, now with the body offset.
    bodyOffset = static_cast<DWORD>(position);
    // The whole record is repeated, not just the offset, because its CRC covers the offset. The
    // seek goes past the signature, which stays as written.
    hr = InrSeek(h, SAVE_SIGNATURE_SIZE);
    if (SUCCEEDED(hr)) hr = InrSyncFileRecord(h, SAVE_SYNC_WRITE, &format, &headerVersion, &bodyOffset);
    DWORD bodyStart = 0;
    if (SUCCEEDED(hr)) hr = InrSeek(h, position);
    if (SUCCEEDED(hr)) hr = InrSyncBodyStart(h, SAVE_SYNC_WRITE, &bodyStart);
    if (SUCCEEDED(hr)) hr = data->Write(file);
    // With a 5000-byte PNG the body offset is 5173 and the body start 5179, the first byte of the
    // save data.
    bodyStart = bodyOffset + kBodyHeaderSize;
    if (SUCCEEDED(hr)) hr = InrSeek(h, position);
    if (SUCCEEDED(hr)) hr = InrSyncBodyStart(h, SAVE_SYNC_WRITE, &bodyStart);
    BYTE digest[MD5_DIGEST_SIZE];
    ULONGLONG size = 0;
    if (SUCCEEDED(hr)) hr = file->GetSizeU64(&size);
    // Keeps the file within 32 bits even after the digest is added, which is the length
    // WriteLocalSave can pass on in one write.
    if (SUCCEEDED(hr) && size > 0xFFFFFFFFull - SLOT_DIGEST_SIZE) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = InrDigestOfFile(file, size, digest);
    // The position is still just behind the body start record, or wherever the digest left it; the
    // trailer belongs at the very end.
    if (SUCCEEDED(hr)) hr = file->SeekTo(static_cast<LONGLONG>(size), FILE_BEGIN);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(h, digest, sizeof digest, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : not written : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace

HRESULT WriteLocalSave(IRWFile* file, const SLocalSaveHeader* header, CSurface* thumbnail, ILocalSaveData* data) {
    if (!file || !header || !data) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"slot file : no file, header or data");
    // Built in memory: its thousands of small fields, seeks and the digest's read-back cost no
    // system call each, and the file gets one write.
    CRWFile built;
    const HANDLE memory = Platform::CreateMemoryFile();
    HRESULT hr = built.DuplicateFrom(memory);
    // `built` works on its own duplicate from here on, so the first handle is closed at once,
    // whether or not duplicating succeeded.
    CloseHandle(memory);
    if (SUCCEEDED(hr)) hr = InrWriteLocalSave(&built, header, thumbnail, data);
    // Nothing has gone to the caller's file up to here, so a failure while building leaves it as
    // it was.
    if (FAILED(hr)) return hr;
    // The pointer looks into the memory file, so `built` has to outlive the write below.
    const std::string* bytes = Platform::MemoryFileBytes(built.GetHandle());
    if (!bytes || bytes->size() > 0xFFFFFFFFull)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"slot file : %llu bytes not written",
                     static_cast<unsigned long long>(bytes ? bytes->size() : 0));
    hr = WriteSaveBytes(file->GetHandle(), bytes->data(), static_cast<DWORD>(bytes->size()), nullptr);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : %llu bytes not written : hr=0x%08x",
                     static_cast<unsigned long long>(bytes->size()), hr);
    return S_OK;
}

// Bad arguments and a missing task controller are refused before the path is touched. The callback
// returns the result of the write to WritePlayerDataFile, which needs it to decide between the new
// file and the old one.
HRESULT WriteLocalSaveFile(const WCHAR* path, const SLocalSaveHeader* header, CSurface* thumbnail,
                           ILocalSaveData* data) {
    if (!path || !header || !data) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"slot file : no path, header or data");
    if (!g_pTaskController) return LogHr(E_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"slot file : no task controller yet");
    return WritePlayerDataFile(path, [&](HANDLE handle) {
        CRWFile file(handle);
        return WriteLocalSave(&file, header, thumbnail, data);
    });
}

// Parses in file order from the current position and stops at the first failure. *header and
// *bodyOffset may by then hold values from the file, so use them only on success.
HRESULT ReadLocalSaveHeader(HANDLE file, SLocalSaveHeader* header, bool withThumbnail, CSurface* thumbnail,
                            DWORD* bodyOffset) {
    if (!header) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"slot file : no header");
    HRESULT hr = ReadSaveSignature(file, nullptr);
    if (FAILED(hr)) return hr;
    DWORD format = 0, headerVersion = 0, offset = 0;
    hr = InrSyncFileRecord(file, SAVE_SYNC_READ, &format, &headerVersion, &offset);
    if (FAILED(hr)) return hr;
    // Checked before "HDR_" is read, so a file of an unknown format is answered as a version error
    // and not as a damaged header.
    hr = CheckLocalSaveFormatVersion(format);
    if (FAILED(hr)) return hr;
    if (headerVersion != SLOT_HEADER_VERSION)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"slot file : header version 0x%08x", headerVersion);
    if (bodyOffset) *bodyOffset = offset;
    hr = InrSyncHeaderRecord(file, SAVE_SYNC_READ, header);
    if (FAILED(hr)) return hr;
    // A null thumbnail with withThumbnail set still checks the block and steps over it.
    if (withThumbnail) {
        hr = ReadThumbnailBlock(file, thumbnail);
        if (FAILED(hr)) return hr;
    }
    // These two are not in the "HDR_" record, so they are filled in by hand, and only once
    // everything before has succeeded.
    header->formatVersion = format;
    header->headerVersion = headerVersion;
    return S_OK;
}

HRESULT ReadLocalSave(IRFile* file, SLocalSaveHeader* header, CSurface* thumbnail, ILocalSaveData* data) {
    if (!file || !header || !data) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"slot file : no file, header or data");
    const HANDLE h = file->GetHandle();
    const Platform::CFileCallHold hold(h);
    DWORD bodyOffset = 0;
    HRESULT hr = ReadLocalSaveHeader(h, header, true, thumbnail, &bodyOffset);
    if (FAILED(hr)) return hr;
    // The body start's CRC is checked, its value is not.
    DWORD bodyStart = 0;
    // The body is found by its stored offset, not by where the thumbnail ended. If this or a later
    // step fails, the header and the thumbnail are already filled.
    hr = InrSeek(h, bodyOffset);
    if (SUCCEEDED(hr)) hr = InrSyncBodyStart(h, SAVE_SYNC_READ, &bodyStart);
    if (SUCCEEDED(hr)) hr = data->Read(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : body not read : hr=0x%08x", hr);
    return S_OK;
}

HRESULT OpenLocalSaveForReading(const WCHAR* path, CRWFile* file) {
    if (!path || !file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"slot file : no path or file");
    CRWFile disk;
    HRESULT hr = disk.Open(path, true, false, false);
    if (FAILED(hr)) return hr;
    hr = ReadRestIntoMemory(&disk, kInMemoryLimit, file);
    // S_FALSE means the file is above the limit and was not copied. It counts as success for
    // SUCCEEDED, so it has to be tested by value. The duplicate keeps the disk file open after
    // `disk` goes out of scope.
    if (hr == S_FALSE) return file->DuplicateFrom(disk.GetHandle());
    return hr;
}

HRESULT ReadLocalSaveFile(const WCHAR* path, SLocalSaveHeader* header, CSurface* thumbnail, ILocalSaveData* data) {
    CRWFile file;
    const HRESULT hr = OpenLocalSaveForReading(path, &file);
    if (FAILED(hr)) return hr;
    return ReadLocalSave(&file, header, thumbnail, data);
}

namespace {

// The MD5 trailer against the digest of the bytes before it; the file is left at its start.
HRESULT InrVerifyDigest(IRFile* file) {
    ULONGLONG size = 0;
    HRESULT hr = file->GetSizeU64(&size);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : size : hr=0x%08x", hr);
    // The first test keeps the subtraction from wrapping below 16 bytes; the second keeps the
    // digested length within a DWORD. For a file of 5000 bytes the digest covers 4984 and the
    // trailer is read at 4984.
    if (size < SLOT_DIGEST_SIZE || size - SLOT_DIGEST_SIZE > 0xFFFFFFFFull)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"slot file : %llu bytes hold no digest", size);
    BYTE computed[MD5_DIGEST_SIZE], stored[MD5_DIGEST_SIZE];
    hr = InrDigestOfFile(file, size - SLOT_DIGEST_SIZE, computed);
    if (FAILED(hr)) return hr;
    hr = file->SeekTo(static_cast<LONGLONG>(size - SLOT_DIGEST_SIZE), FILE_BEGIN);
    if (SUCCEEDED(hr)) hr = file->Read(stored, sizeof stored);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"slot file : digest not read : hr=0x%08x", hr);
    if (std::memcmp(computed, stored, sizeof stored) != 0)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"slot file : digest differs");
    // The parsing functions read from the current position and expect the signature there.
    return file->SeekTo(0, FILE_BEGIN);
}

}  // namespace

HRESULT ReadVerifiedLocalSaveFile(const WCHAR* path, SLocalSaveHeader* header, CSurface* thumbnail,
                                  ILocalSaveData* data) {
    CRWFile file;
    HRESULT hr = OpenLocalSaveForReading(path, &file);
    // The digest alone: the read takes the header apart with the same checks a verify makes.
    if (SUCCEEDED(hr)) hr = InrVerifyDigest(&file);
    // On a failure so far the header, the thumbnail and the save data are untouched, because the
    // digest is compared before anything is parsed into them.
    if (FAILED(hr)) return hr;
    return ReadLocalSave(&file, header, thumbnail, data);
}

// The header goes into a local that is dropped; it is parsed because a matching digest does not
// tell whether the format can be read here. That leaves the position behind the header, hence the
// final seek.
HRESULT VerifyLocalSave(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"slot file : no file");
    HRESULT hr = InrVerifyDigest(file);
    if (FAILED(hr)) return hr;
    SLocalSaveHeader header{};
    hr = ReadLocalSaveHeader(file->GetHandle(), &header, false, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    return file->SeekTo(0, FILE_BEGIN);
}

// Checks the header as well as the digest, since it goes through VerifyLocalSave.
HRESULT VerifyLocalSaveDigest(const WCHAR* path) {
    CRWFile file;
    const HRESULT hr = OpenLocalSaveForReading(path, &file);
    if (FAILED(hr)) return hr;
    return VerifyLocalSave(&file);
}
