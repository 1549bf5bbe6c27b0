// An external-character font file as the font table takes it: the MD5 digest that the
// external-character definition gives is checked against the file's, computed piece by piece,
// and only a file that matches is registered and its selected face compared with the entry's.
// One way an input, picked by its size: the input's own digest with one of a few entry faces (the
// check must pass), or that digest with one bit turned (the check must refuse the file before it
// is registered). The font reader itself is the FontFile target's.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "Common/TextControl/FontTable.h"
#include "Lib/app/MD5.h"
#include "Lib/user/FormatString.h"
#include "fuzz/support/FuzzInput.h"

namespace {

struct SWay {
    const WCHAR* face;
    bool ownDigest;
};

constexpr SWay kWays[] = {
    {u"TalvonexGaijiS0", true},
    {u"TalvonexGaijiD0", true},
    {u"TalvonexFuzz", true},
    {u"TalvonexGaijiS0", false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    const SWay& way = kWays[size % std::size(kWays)];
    const std::u16string path =
        FuzzSupport::WriteInput("fuzz.ttf", std::string_view(reinterpret_cast<const char*>(data), size));
    CMD5 md5;
    md5.Init();
    BYTE digest[MD5_DIGEST_SIZE] = {};
    if ((size && !md5.Update(data, static_cast<DWORD>(size))) || !md5.Final(digest)) __builtin_trap();
    if (!way.ownDigest) digest[size % MD5_DIGEST_SIZE] ^= 0x01;

    const HRESULT checked = CheckFontFileDigest(path.c_str(), digest);
    if (SUCCEEDED(checked) != way.ownDigest) __builtin_trap();

    SFontEntry entry{0x01000000, {}, {}, SHIFTJIS_CHARSET, FIXED_PITCH};
    FormatString(entry.face, LF_FACESIZE, u"%s", way.face);
    FormatString(entry.file, FONT_PATH_CHARS, u"%s", path.c_str());
    CFontTable table;
    const HRESULT added = table.AddFont(&entry, digest);
    if (!way.ownDigest && added != checked) __builtin_trap();
    if (SUCCEEDED(added) != (table.Find(entry.id) != nullptr)) __builtin_trap();
    return 0;
}
