/*
 * Checks how adapters are enumerated into records that hold one mode list for HAL and one for REF,
 * and how the lookups, filter tables and name tables answer. Some tests script a fake IDirect3D9,
 * change the fields under test, run Enumerate and read the result back through counts, getters and
 * finders; others fill a CDeviceInfo by hand with AddMode. Modes flattens a mode list into plain
 * values, so a whole list is compared at once, order included. RecordingAccept sits between
 * Enumerate and the real caps test and notes its calls in a global list, which a test clears
 * before it enumerates.
 */
#include "Common/DirectGraphics/DeviceCaps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Common/SettingScreen/BootDeviceCaps.h"
#include "tests/support/GfxTestDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScriptedDirect3D.h"

namespace {

using TestSupport::CScriptedDirect3D;
using TestSupport::SScriptedAdapter;

using TestSupport::GoodCaps;
using TestSupport::Mode;
using TestSupport::TypicalAdapter;

// A plain copy of one mode entry. The defaulted comparison goes through the vectors element by
// element, so the order of texture formats and sample types counts as well as their content.
struct SModeView {
    D3DFORMAT format;
    bool fullScreen;
    std::vector<D3DFORMAT> textures;
    std::vector<DWORD> samples;
    bool operator==(const SModeView&) const = default;
};

// GoogleTest picks this up when a comparison fails; without it the mismatch would be printed as
// raw bytes. The enum values come out as numbers, so a full-screen X8R8G8B8 entry with one
// A8R8G8B8 texture format and samples 0 and 2 reads "{22 full tex 21 ms 0 2}".
std::ostream& operator<<(std::ostream& os, const SModeView& m) {
    os << "{" << m.format << (m.fullScreen ? " full" : " windowed") << " tex";
    for (D3DFORMAT f : m.textures)
        os << " " << f;
    os << " ms";
    for (DWORD s : m.samples)
        os << " " << s;
    return os << "}";
}

// Walks the list by index, staying below each count, so no getter is asked for an entry that
// doesn't exist. The result keeps the index order, which lets a test check the positions that
// FindMode returns. A device type without modes gives an empty vector.
std::vector<SModeView> Modes(const CDeviceInfo& info, DWORD type) {
    std::vector<SModeView> out;
    for (DWORD i = 0; i < info.GetModeCount(type); ++i) {
        const CDeviceModeInfo* m = info.GetMode(type, i);
        SModeView view{m->GetFormat(), m->IsFullScreen(), {}, {}};
        for (DWORD t = 0; t < m->GetTextureFormatCount(); ++t)
            view.textures.push_back(m->GetTextureFormat(t));
        for (DWORD s = 0; s < m->GetMultiSampleTypeCount(); ++s)
            view.samples.push_back(m->GetMultiSampleType(s));
        out.push_back(view);
    }
    return out;
}

// Global because the accept test is passed as a plain function pointer and can't carry state of
// its own. It keeps growing across tests, so each user clears it before enumerating.
std::vector<std::pair<DWORD, DWORD>> g_acceptCalls;  // device type of the caps, user value

// Notes the call before deciding, so device types that are then rejected are counted too. The
// verdict is that of CheckBootDeviceCaps, which keeps the enumeration result the same as without
// the recording.
bool RecordingAccept(const D3DCAPS9* caps, DWORD userValue) {
    g_acceptCalls.emplace_back(caps->DeviceType, userValue);
    return CheckBootDeviceCaps(caps, userValue);
}


TEST(DeviceCapsTest, ModeListsPerDeviceType) {
    TestSupport::LogCapture log;
    CScriptedDirect3D d3d({TypicalAdapter()});
    CDeviceInfoList list;
    g_acceptCalls.clear();
    // The two zeros are the lowest pixel and vertex shader versions, so no device type falls short
    // here. The 7 has to reach the accept test unchanged.
    ASSERT_EQ(list.Enumerate(&d3d, 800, 600, 0, 0, RecordingAccept, 7), S_OK);
    // The vectors are compared in order: HAL has to be tested before REF, and each of them once.
    const std::vector<std::pair<DWORD, DWORD>> calls = {{D3DDEVTYPE_HAL, 7}, {D3DDEVTYPE_REF, 7}};
    EXPECT_EQ(g_acceptCalls, calls);

    ASSERT_EQ(list.GetCount(), 1u);
    const CDeviceInfo& info = *list.GetDeviceInfo(0);
    EXPECT_EQ(info.GetAdapter(), 0);
    EXPECT_EQ(info.GetDesktopFormat(), D3DFMT_X8R8G8B8);
    EXPECT_TRUE(info.IsHalUsable());
    EXPECT_TRUE(info.IsRefUsable());

    const std::vector<D3DFORMAT> halTextures = {D3DFMT_A8R8G8B8};
    const std::vector<DWORD> halSamples = {0, 2};
    // The windowed entry, made from the desktop format, comes first, and the full-screen formats
    // follow it. X8R8G8B8 therefore appears twice, told apart by the full-screen flag alone.
    const std::vector<SModeView> hal = {{D3DFMT_X8R8G8B8, false, halTextures, halSamples},
                                        {D3DFMT_X1R5G5B5, true, halTextures, halSamples},
                                        {D3DFMT_R5G6B5, true, halTextures, halSamples},
                                        {D3DFMT_X8R8G8B8, true, halTextures, halSamples}};
    EXPECT_EQ(Modes(info, D3DDEVTYPE_HAL), hal);

    // REF offers one more texture format and one sample type less than HAL, so a list built from
    // the wrong device type's answers would show.
    const std::vector<D3DFORMAT> refTextures = {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
    const std::vector<DWORD> refSamples = {0};
    const std::vector<SModeView> ref = {{D3DFMT_X8R8G8B8, false, refTextures, refSamples},
                                        {D3DFMT_X1R5G5B5, true, refTextures, refSamples},
                                        {D3DFMT_R5G6B5, true, refTextures, refSamples},
                                        {D3DFMT_X8R8G8B8, true, refTextures, refSamples}};
    EXPECT_EQ(Modes(info, D3DDEVTYPE_REF), ref);

    EXPECT_EQ(info.FindMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, false), 0);
    // The search needs both format and flag to match: the windowed X8R8G8B8 at 0 is passed over
    // and the full-screen one is found at 3.
    EXPECT_EQ(info.FindMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true), 3);
    // X1R5G5B5 is listed as full-screen only, so asking for it windowed finds nothing.
    EXPECT_EQ(info.FindMode(D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, false), -1);
    // A8R8G8B8 is a texture format of the REF modes, not a mode format, and the two must not be
    // mixed up.
    EXPECT_EQ(info.FindMode(D3DDEVTYPE_REF, D3DFMT_A8R8G8B8, true), -1);
    EXPECT_TRUE(info.HasFullScreenMode(D3DDEVTYPE_HAL));
    EXPECT_EQ(info.GetPreferredFullScreenFormat(D3DDEVTYPE_HAL), D3DFMT_X8R8G8B8);

    const CDeviceModeInfo* mode = info.GetMode(D3DDEVTYPE_REF, 1);
    EXPECT_EQ(mode->FindTextureFormat(D3DFMT_A8R8G8B8), 1);
    // X8R8G8B8 is a mode format here, but it isn't in the mode's own texture list.
    EXPECT_EQ(mode->FindTextureFormat(D3DFMT_X8R8G8B8), -1);
    EXPECT_EQ(mode->FindMultiSampleType(D3DMULTISAMPLE_NONE), 0);
    EXPECT_EQ(mode->FindMultiSampleType(D3DMULTISAMPLE_2_SAMPLES), -1);
    // Finders that come back with -1 count as a normal answer, so the misses above must not have
    // logged anything either.
    EXPECT_TRUE(log.Lines().empty());
}

// Gives HAL and REF opposite values where it can, so that a getter reading the caps of the wrong
// device type changes its answer.
TEST(DeviceCapsTest, CapsFieldsComeFromTheirDeviceType) {
    SScriptedAdapter a = TypicalAdapter();
    a.vendorId = 0x10DE;
    a.desktop.Format = D3DFMT_R5G6B5;
    D3DCAPS9& hal = a.caps[D3DDEVTYPE_HAL];
    hal.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // This replaces the whole filter mask, so HAL loses any point filter bits the typical adapter
    // had. That is why filter 0 is expected to be unsupported below.
    hal.TextureFilterCaps =
        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC;
    hal.MaxAnisotropy = 8;
    // In these version words the low two bytes hold major and minor, so HAL has pixel shader 2.0
    // and vertex shader 1.1, while REF below has them the other way round.
    hal.PixelShaderVersion = 0xFFFF0200;
    hal.VertexShaderVersion = 0xFFFE0101;
    hal.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    D3DCAPS9& ref = a.caps[D3DDEVTYPE_REF];
    ref.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;  // never counts: only the HAL caps do
    ref.PixelShaderVersion = 0xFFFF0101;
    ref.VertexShaderVersion = 0xFFFE0200;
    // Copied only after the caps above are set, so the two adapters differ in DevCaps alone. The
    // reference hal still points into a, which is why the copy's caps are reached by key.
    SScriptedAdapter noTnL = a;
    noTnL.caps[D3DDEVTYPE_HAL].DevCaps = 0;

    CScriptedDirect3D d3d({a, noTnL});
    CDeviceInfoList list;
    // The required versions are pixel shader 2.0 and vertex shader 1.1. HAL meets both exactly,
    // which shows that the limits are inclusive; REF falls short with pixel shader 1.1 but passes
    // with vertex shader 2.0.
    list.Enumerate(&d3d, 800, 600, 0xFFFF0200, 0xFFFE0101, nullptr, 0);
    ASSERT_EQ(list.GetCount(), 2u);
    const CDeviceInfo& info = *list.FindByAdapter(0);
    EXPECT_EQ(info.GetIdentifier().VendorId, 0x10DEu);
    EXPECT_EQ(info.GetDesktopFormat(), D3DFMT_R5G6B5);
    EXPECT_TRUE(info.HasHardwareTnL());
    EXPECT_FALSE(list.FindByAdapter(1)->HasHardwareTnL());

    EXPECT_TRUE(info.IsHalFilterSupported(1));
    // Filter 4 needs an anisotropy of 8, exactly what HAL reports, while filter 5 needs 16 and is
    // refused.
    EXPECT_TRUE(info.IsHalFilterSupported(4));
    EXPECT_FALSE(info.IsHalFilterSupported(5));
    EXPECT_FALSE(info.IsHalFilterSupported(0));
    // REF keeps the filter caps of the typical adapter, which allow point but not linear
    // filtering, the reverse of HAL.
    EXPECT_TRUE(info.IsRefFilterSupported(0));
    EXPECT_FALSE(info.IsRefFilterSupported(1));

    EXPECT_TRUE(info.IsPixelShaderOk(D3DDEVTYPE_HAL));
    EXPECT_FALSE(info.IsPixelShaderOk(D3DDEVTYPE_REF));
    EXPECT_TRUE(info.IsVertexShaderOk(D3DDEVTYPE_HAL));
    EXPECT_TRUE(info.IsVertexShaderOk(D3DDEVTYPE_REF));
    EXPECT_TRUE(info.CanMipMap(D3DDEVTYPE_HAL));
    EXPECT_FALSE(info.CanMipMap(D3DDEVTYPE_REF));

    // The R5G6B5 desktop makes the windowed entry; X8R8G8B8 is then full-screen only.
    EXPECT_EQ(info.GetMode(D3DDEVTYPE_HAL, 0)->GetFormat(), D3DFMT_R5G6B5);
    EXPECT_FALSE(info.GetMode(D3DDEVTYPE_HAL, 0)->IsFullScreen());
    EXPECT_EQ(info.FindMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, false), -1);
    // One windowed R5G6B5 entry plus the three full-screen formats: R5G6B5 being the desktop
    // format doesn't take it out of the full-screen entries.
    EXPECT_EQ(info.GetModeCount(D3DDEVTYPE_HAL), 4u);
}

// Four adapters each take a different way through the enumeration. Their place in the vector is
// their adapter number, so the numbers expected below follow from the order in which they are
// passed.
TEST(DeviceCapsTest, AdaptersWithoutAnAcceptedDeviceTypeAreLeftOut) {
    TestSupport::LogCapture log;
    SScriptedAdapter noIdentifier = TypicalAdapter();
    noIdentifier.identifierFails = true;
    SScriptedAdapter rejected = TypicalAdapter();
    // Half of the 1024 that the accept test asks for, so HAL is rejected. With REF erased as well,
    // the adapter has nothing left to be listed for.
    rejected.caps[D3DDEVTYPE_HAL].MaxTextureWidth = 512;
    rejected.caps.erase(D3DDEVTYPE_REF);
    SScriptedAdapter refOnly = TypicalAdapter();
    // Clears D3DPMISCCAPS_BLENDOP among others. HAL is rejected for that, but REF still passes and
    // keeps the adapter in the list.
    refOnly.caps[D3DDEVTYPE_HAL].PrimitiveMiscCaps = 0;
    SScriptedAdapter good = TypicalAdapter();
    CScriptedDirect3D d3d({noIdentifier, rejected, refOnly, good});

    CDeviceInfoList list;
    g_acceptCalls.clear();
    // The accept test runs five times: once for adapter 1, which has HAL caps only, and twice each
    // for adapters 2 and 3.
    list.Enumerate(&d3d, 800, 600, 0, 0, RecordingAccept, 0);
    // Adapter 0 is skipped before its caps are read; adapter 1 has no REF caps.
    EXPECT_EQ(g_acceptCalls.size(), 5u);
    ASSERT_EQ(list.GetCount(), 2u);
    // List position and adapter number drift apart once an adapter is left out: position 0 holds
    // adapter 2. Code that has an adapter number must go through FindByAdapter, not GetDeviceInfo.
    EXPECT_EQ(list.GetDeviceInfo(0)->GetAdapter(), 2);
    EXPECT_FALSE(list.GetDeviceInfo(0)->IsHalUsable());
    EXPECT_TRUE(list.GetDeviceInfo(0)->IsRefUsable());
    EXPECT_EQ(list.GetDeviceInfo(1)->GetAdapter(), 3);
    EXPECT_EQ(list.FindByAdapter(0), nullptr);
    EXPECT_EQ(list.FindByAdapter(1), nullptr);
    // The same pointer is expected, so FindByAdapter hands out the list's own entry and not a
    // copy.
    EXPECT_EQ(list.FindByAdapter(3), list.GetDeviceInfo(1));
    EXPECT_EQ(TestSupport::CountLines(log, "no support : MaxTextureWidth 1024"), 1u);
    EXPECT_EQ(TestSupport::CountLines(log, "no support : D3DPMISCCAPS_BLENDOP"), 1u);

    // A new enumeration starts from scratch; without a test every readable device type counts.
    list.Enumerate(&d3d, 800, 600, 0, 0, nullptr, 0);
    // Adapters 1, 2 and 3. Adapter 0 stays out even without an accept test, because its identifier
    // can't be read.
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetDeviceInfo(0)->GetAdapter(), 1);
    EXPECT_TRUE(list.GetDeviceInfo(0)->IsHalUsable());
    EXPECT_FALSE(list.GetDeviceInfo(0)->IsRefUsable());
    // This is adapter 2 again: its HAL was rejected only by the accept test, so without one it is
    // usable.
    EXPECT_TRUE(list.GetDeviceInfo(1)->IsHalUsable());
}

TEST(DeviceCapsTest, FormatsThatCannotStretchGetAReportLineAndNoMode) {
    TestSupport::LogCapture log;
    SScriptedAdapter a = TypicalAdapter();
    a.noConversion = {D3DFMT_R5G6B5};
    a.modes[D3DFMT_X1R5G5B5] = {Mode(800, 600, D3DFMT_X1R5G5B5, 0)};  // the driver fails to describe it
    // Sample type 2 is refused at the depth check alone. A sample type has to pass for the depth
    // format too, so it disappears from a mode that would otherwise offer it.
    a.depthRefuses = {2};
    CScriptedDirect3D d3d({a});
    CDeviceInfoList list;
    list.Enumerate(&d3d, 800, 600, 0, 0, nullptr, 0);
    ASSERT_EQ(list.GetCount(), 1u);
    const CDeviceInfo& info = *list.GetDeviceInfo(0);
    const std::vector<D3DFORMAT> textures = {D3DFMT_A8R8G8B8};
    const std::vector<DWORD> samples = {0};  // 2 fails with the D16 depth format
    // Only X8R8G8B8 is left, as the desktop's windowed entry and as a full-screen mode. R5G6B5
    // drops out because it can't be converted, X1R5G5B5 because its only mode can't be read.
    const std::vector<SModeView> hal = {{D3DFMT_X8R8G8B8, false, textures, samples},
                                        {D3DFMT_X8R8G8B8, true, textures, samples}};
    EXPECT_EQ(Modes(info, D3DDEVTYPE_HAL), hal);
    EXPECT_EQ(info.GetPreferredFullScreenFormat(D3DDEVTYPE_HAL), D3DFMT_X8R8G8B8);

    // One line per 800x600 mode of the format (two refresh rates), at report level.
    const auto lines = log.Lines();
    // Both lines belong to R5G6B5; the X1R5G5B5 mode that can't be described is dropped without a
    // line.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, LOG_REPORT);
        // 23 is the value of D3DFMT_R5G6B5. The text is searched for within the line, so anything
        // logged in front of it doesn't matter.
        EXPECT_NE(line.text.find("adapter=0, fomrt=23(16 bit) : StretchRect not available.\n"),
                  std::string::npos)
            << line.text;
    }
}

TEST(DeviceCapsTest, PreferredFullScreenFormatRanksX8ThenR5G6B5ThenX1) {
    struct SCase {
        std::vector<std::pair<D3DFORMAT, bool>> modes;
        D3DFORMAT expected;
    };
    // The first two cases hold the same formats in opposite order and expect the same answer, so
    // the rank decides and not the order of adding. A8R8G8B8 is never picked, not even when it is
    // the only entry.
    const SCase cases[] = {
        {{{D3DFMT_R5G6B5, true}, {D3DFMT_X1R5G5B5, true}}, D3DFMT_R5G6B5},
        {{{D3DFMT_X1R5G5B5, true}, {D3DFMT_R5G6B5, true}}, D3DFMT_R5G6B5},
        {{{D3DFMT_A8R8G8B8, true}}, D3DFMT_UNKNOWN},
        {{{D3DFMT_X8R8G8B8, false}, {D3DFMT_X1R5G5B5, true}}, D3DFMT_X8R8G8B8},  // windowed entries count
        {{{D3DFMT_X8R8G8B8, false}, {D3DFMT_X8R8G8B8, true}}, D3DFMT_X8R8G8B8},
        {{{D3DFMT_X1R5G5B5, true}, {D3DFMT_A8R8G8B8, true}}, D3DFMT_X1R5G5B5},
        {{}, D3DFMT_UNKNOWN},
    };
    for (const SCase& c : cases) {
        // A new object for each case, since modes can only be added and would carry over into the
        // next one.
        CDeviceInfo info;
        for (const auto& [format, fullScreen] : c.modes)
            info.AddMode(D3DDEVTYPE_HAL, format, fullScreen);
        EXPECT_EQ(info.GetPreferredFullScreenFormat(D3DDEVTYPE_HAL), c.expected) << c.modes.size();
        // Nothing was added for REF, so it has to stay unknown whatever the HAL list holds.
        EXPECT_EQ(info.GetPreferredFullScreenFormat(D3DDEVTYPE_REF), D3DFMT_UNKNOWN);
    }
}

// Format and full-screen flag together are the key of an entry. AddMode returns the index of a
// matching entry or appends a new one, so adding a mode twice neither grows the list nor moves
// what is already there.
TEST(DeviceCapsTest, AddModeFindsBeforeItAppends) {
    CDeviceInfo info;
    // An object that no enumeration has filled reports adapter -1, which can't be mistaken for
    // adapter 0.
    EXPECT_EQ(info.GetAdapter(), -1);
    EXPECT_FALSE(info.HasFullScreenMode(D3DDEVTYPE_HAL));
    EXPECT_EQ(info.AddMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, false), 0);
    EXPECT_EQ(info.FindMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true), -1);
    EXPECT_FALSE(info.HasFullScreenMode(D3DDEVTYPE_HAL));
    EXPECT_EQ(info.AddMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true), 1);
    EXPECT_EQ(info.AddMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, false), 0);
    EXPECT_EQ(info.GetModeCount(D3DDEVTYPE_HAL), 2u);
    EXPECT_EQ(info.GetModeCount(D3DDEVTYPE_REF), 0u);
    EXPECT_TRUE(info.HasFullScreenMode(D3DDEVTYPE_HAL));

    // A copy carries its own mode lists.
    CDeviceInfo copy = info;
    // If the two objects shared a list, the original would grow to three entries as well.
    copy.AddMode(D3DDEVTYPE_HAL, D3DFMT_R5G6B5, true);
    EXPECT_EQ(copy.GetModeCount(D3DDEVTYPE_HAL), 3u);
    EXPECT_EQ(info.GetModeCount(D3DDEVTYPE_HAL), 2u);
}

// Only HAL and REF have mode lists. Asking for another device type, or for an index at or past the
// count, gives a neutral value (null, 0, -1 or unknown) and an error line.
TEST(DeviceCapsTest, OtherDeviceTypesAndIndexesBeyondTheCountAreRefused) {
    TestSupport::LogCapture log;
    CDeviceInfo info;
    info.AddMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true);
    CDeviceInfoList list;

    EXPECT_EQ(info.GetModeList(D3DDEVTYPE_SW), nullptr);
    EXPECT_EQ(info.GetModeCount(D3DDEVTYPE_SW), 0u);
    EXPECT_EQ(info.GetMode(D3DDEVTYPE_SW, 0), nullptr);
    EXPECT_EQ(info.FindMode(D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, true), -1);
    EXPECT_EQ(info.AddMode(D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, true), -1);
    EXPECT_EQ(info.GetPreferredFullScreenFormat(D3DDEVTYPE_SW), D3DFMT_UNKNOWN);
    EXPECT_EQ(info.GetMode(D3DDEVTYPE_HAL, 1), nullptr);
    // A mode added by hand has no texture formats or sample types yet, so even index 0 is past the
    // end.
    EXPECT_EQ(info.GetMode(D3DDEVTYPE_HAL, 0)->GetTextureFormat(0), D3DFMT_UNKNOWN);
    EXPECT_EQ(info.GetMode(D3DDEVTYPE_HAL, 0)->GetMultiSampleType(0), D3DMULTISAMPLE_NONE);
    EXPECT_EQ(list.GetDeviceInfo(0), nullptr);
    // Ten refused calls, ten lines: a method that relies on another checked one must not report
    // the same refusal twice.
    EXPECT_EQ(TestSupport::CountLines(log, "error"), 10u);

    // The yes/no questions answer false without a line.
    EXPECT_FALSE(info.HasFullScreenMode(D3DDEVTYPE_SW));
    EXPECT_FALSE(info.IsPixelShaderOk(D3DDEVTYPE_SW));
    EXPECT_FALSE(info.IsVertexShaderOk(0));
    EXPECT_FALSE(info.CanMipMap(D3DDEVTYPE_SW));
    EXPECT_EQ(list.FindByAdapter(0), nullptr);
    EXPECT_EQ(TestSupport::CountLines(log, "error"), 10u);
}

TEST(DeviceCapsTest, NameTables) {
    using Fn = const WCHAR* (*)(DWORD);
    // The function's name is kept as text next to the pointer because a failure message couldn't
    // show it otherwise.
    struct SCase {
        Fn fn;
        const char* name;
        DWORD arg;
        const WCHAR* expected;
    };
    // The arguments are raw enum values, with values just past the end of a range among them. The
    // tables have gaps: format 25 is unknown between two 16 bit formats, and sample type 1 has no
    // count, so names of the form xN start at 2.
    const SCase cases[] = {
        {DeviceTypeName, "DeviceTypeName", 1, u"HAL"},
        {DeviceTypeName, "DeviceTypeName", 2, u"REF"},
        {DeviceTypeName, "DeviceTypeName", 3, u"SW"},
        {DeviceTypeName, "DeviceTypeName", 0, u"unknown"},
        {DeviceTypeName, "DeviceTypeName", 4, u"unknown"},
        {FormatDepthName, "FormatDepthName", 20, u"24 bit"},
        {FormatDepthName, "FormatDepthName", 21, u"32 bit"},
        {FormatDepthName, "FormatDepthName", 22, u"32 bit"},
        {FormatDepthName, "FormatDepthName", 23, u"16 bit"},
        {FormatDepthName, "FormatDepthName", 24, u"16 bit"},
        {FormatDepthName, "FormatDepthName", 25, u"unknown"},
        {FormatDepthName, "FormatDepthName", 26, u"16 bit"},
        {FormatDepthName, "FormatDepthName", 30, u"unknown"},
        {FormatDepthName, "FormatDepthName", 0, u"unknown"},
        {PoolName, "PoolName", 0, u"Default"},
        {PoolName, "PoolName", 1, u"Managed"},
        {PoolName, "PoolName", 2, u"SystemMem"},
        {PoolName, "PoolName", 3, u"Scratch"},
        {PoolName, "PoolName", 4, u"unknown"},
        {MultiSampleName, "MultiSampleName", 0, u"なし"},
        {MultiSampleName, "MultiSampleName", 1, u"Unknown"},
        {MultiSampleName, "MultiSampleName", 2, u"x2"},
        {MultiSampleName, "MultiSampleName", 9, u"x9"},
        {MultiSampleName, "MultiSampleName", 16, u"x16"},
        {MultiSampleName, "MultiSampleName", 17, u"Unknown"},
        {MultiSampleName, "MultiSampleName", 0xFFFFFFFF, u"Unknown"},
        {FilterName, "FilterName", 0, u"Point"},
        {FilterName, "FilterName", 1, u"Linear"},
        {FilterName, "FilterName", 2, u"Anisotropic x2"},
        {FilterName, "FilterName", 3, u"Anisotropic x4"},
        {FilterName, "FilterName", 4, u"Anisotropic x8"},
        {FilterName, "FilterName", 5, u"Anisotropic x16"},
        {FilterName, "FilterName", 6, u"Anisotropic x32"},
        {FilterName, "FilterName", 7, u"unknown"},
        {FilterNameJa, "FilterNameJa", 0, u"なし"},
        {FilterNameJa, "FilterNameJa", 1, u"バイリニア"},
        {FilterNameJa, "FilterNameJa", 2, u"異方性 x2"},
        {FilterNameJa, "FilterNameJa", 3, u"異方性 x4"},
        {FilterNameJa, "FilterNameJa", 4, u"異方性 x8"},
        {FilterNameJa, "FilterNameJa", 5, u"異方性 x16"},
        {FilterNameJa, "FilterNameJa", 6, u"異方性 x32"},
        {FilterNameJa, "FilterNameJa", 7, u"unknown"},
    };
    for (const SCase& c : cases) {
        // Compared as strings, because comparing the two pointers would only compare addresses.
        EXPECT_EQ(std::u16string(c.fn(c.arg)), std::u16string(c.expected)) << c.name << "(" << c.arg << ")";
    }
}

TEST(DeviceCapsTest, FilterTable) {
    // A filter needs both its magnify and its minify bit. The anisotropic ones still magnify
    // linearly, so kAniso carries MAGFLINEAR.
    constexpr DWORD kLinear = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR;
    constexpr DWORD kAniso = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC;
    constexpr DWORD kPoint = D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT;
    struct SSupport {
        DWORD index, caps, anisotropy;
        bool supported;
    };
    // The rows sit on both sides of each rule. Filters 2 to 6 need an anisotropy of 2, 4, 8, 16
    // and 32, so filter 4 fails with 4 and passes with 8; filters 0 and 1 pass even with 0. Index
    // 7 is refused although every caps bit is set.
    const SSupport support[] = {
        {0, kPoint, 0, true},
        {0, D3DPTFILTERCAPS_MAGFPOINT, 16, false},
        {1, kLinear, 0, true},
        {1, kPoint | D3DPTFILTERCAPS_MAGFLINEAR, 16, false},
        {2, kAniso, 2, true},
        {2, kAniso, 1, false},
        {2, D3DPTFILTERCAPS_MINFANISOTROPIC, 16, false},
        {3, kAniso, 4, true},
        {4, kAniso, 4, false},
        {4, kAniso, 8, true},
        {5, kAniso, 16, true},
        {6, kAniso, 16, false},
        {6, kAniso, 32, true},
        {7, 0xFFFFFFFF, 0xFFFFFFFF, false},
    };
    for (const SSupport& s : support) {
        // std::hex stays in force on the stream, so std::dec is needed before the anisotropy.
        EXPECT_EQ(IsFilterSupported(s.index, s.caps, s.anisotropy), s.supported)
            << s.index << " caps 0x" << std::hex << s.caps << " aniso " << std::dec << s.anisotropy;
    }

    struct SStates {
        DWORD mag, min, anisotropy;
        bool operator==(const SStates&) const = default;
    };
    const SStates states[FILTER_INDEX_COUNT] = {
        {D3DTEXF_POINT, D3DTEXF_POINT, 1},         {D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1},
        {D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 2},  {D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 4},
        {D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 8},  {D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 16},
        {D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 32},
    };
    for (DWORD i = 0; i < FILTER_INDEX_COUNT; ++i) {
        // Starts from zeros, a value no expected row contains, so an output that isn't written
        // shows up as a mismatch.
        SStates got{};
        ASSERT_EQ(GetFilterStates(i, &got.mag, &got.min, &got.anisotropy), S_OK);
        EXPECT_TRUE(got == states[i]) << i;
    }

    TestSupport::LogCapture log;
    // The nines must survive both failing calls. The second passes just one null pointer, so all
    // arguments have to be checked before the first output is written.
    SStates untouched{9, 9, 9};
    EXPECT_EQ(GetFilterStates(7, &untouched.mag, &untouched.min, &untouched.anisotropy), E_INVALIDARG);
    EXPECT_EQ(GetFilterStates(0, &untouched.mag, nullptr, &untouched.anisotropy), E_INVALIDARG);
    EXPECT_TRUE(untouched == (SStates{9, 9, 9}));
    EXPECT_EQ(TestSupport::CountLines(log, "error"), 2u);
}

// The real stand-in: one HAL adapter with X8R8G8B8 modes; its REF device type is not available.
TEST(DeviceCapsTest, EnumeratesTheStandIn) {
    TestSupport::CComRef<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_TRUE(d3d);
    CDeviceInfoList list;
    EXPECT_EQ(list.Enumerate(d3d.Get(), 800, 600, 0, 0, CheckBootDeviceCaps, 0), S_OK);
    ASSERT_EQ(list.GetCount(), 1u);
    CDeviceInfo* info = list.FindByAdapter(0);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsHalUsable());
    EXPECT_FALSE(info->IsRefUsable());
    EXPECT_TRUE(info->HasHardwareTnL());
    EXPECT_TRUE(info->IsHalFilterSupported(0));
    EXPECT_TRUE(info->IsHalFilterSupported(1));
    EXPECT_TRUE(info->CanMipMap(D3DDEVTYPE_HAL));
    EXPECT_EQ(info->GetDesktopFormat(), D3DFMT_X8R8G8B8);

    // The desktop's windowed entry and one full-screen entry, both X8R8G8B8.
    ASSERT_EQ(info->GetModeCount(D3DDEVTYPE_HAL), 2u);
    EXPECT_EQ(info->FindMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, false), 0);
    EXPECT_EQ(info->FindMode(D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true), 1);
    EXPECT_EQ(info->GetPreferredFullScreenFormat(D3DDEVTYPE_HAL), D3DFMT_X8R8G8B8);
    const CDeviceModeInfo* mode = info->GetMode(D3DDEVTYPE_HAL, 1);
    EXPECT_EQ(mode->GetTextureFormatCount(), 2u);
    EXPECT_EQ(mode->FindTextureFormat(D3DFMT_A8R8G8B8), 1);
    // Only the first sample type is pinned down; how many more there are is left open.
    ASSERT_GE(mode->GetMultiSampleTypeCount(), 1u);
    EXPECT_EQ(mode->GetMultiSampleType(0), D3DMULTISAMPLE_NONE);
    // The REF queries all fail: its modes are listed but offer nothing.
    ASSERT_EQ(info->GetModeCount(D3DDEVTYPE_REF), 2u);
    // Mode entries exist here even though REF isn't usable, so a mode count above zero doesn't
    // mean that the device type can be used. Ask IsRefUsable or IsHalUsable first.
    EXPECT_EQ(info->GetMode(D3DDEVTYPE_REF, 1)->GetTextureFormatCount(), 0u);
    EXPECT_EQ(info->GetMode(D3DDEVTYPE_REF, 1)->GetMultiSampleTypeCount(), 0u);
}

}  // namespace
