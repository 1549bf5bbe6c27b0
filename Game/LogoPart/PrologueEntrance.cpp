/*
 * Hides two bust-ups and brings each in when its speaker first has a line. HidePrologueBustups
 * puts them out of sight, one by a move and one by zero opacity, and StartPrologueEntrance later
 * undoes exactly that with a two-key motion. No flag records who has entered: the object's
 * position, opacity and attached motion tell it.
 */
#include "Game/LogoPart/PrologueEntrance.h"

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/KeyFrameMotionModule.h"
#include "Lib/app/Log.h"

namespace {

constexpr INT kScreenWidth = 800;

constexpr struct {
    const char* speaker;  // cp932
    DWORD localId;        // bust-up
    bool slides;          // else fades
} kEntrances[] = {
    {"\x93\x94", 1, false},  // 灯
    {"\x98\x40", 2, true},   // 蓮
};

AdvObject::CObject* InrBustup(AdvObject::CManager* manager, DWORD localId) {
    return manager ? manager->FindObject(AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BUSTUP, localId)) : nullptr;
}

// An attached motion means the entrance has begun, even while the bust-up is still out of sight,
// so a second line does not restart it.
bool InrWaiting(const AdvObject::CObject* object, bool slides) {
    if (object->FindModule(PROLOGUE_ENTRANCE_KEY)) return false;
    return slides ? object->GetPosition().x >= kScreenWidth : object->GetOpacity() == 0;
}

}  // namespace

void HidePrologueBustups(AdvObject::CManager* manager) {
    for (const auto& entrance : kEntrances) {
        AdvObject::CObject* object = InrBustup(manager, entrance.localId);
        if (!object) continue;
        if (entrance.slides) {
            const POINT place = object->GetPosition();
            // The shift adds to the current place, so a second call would move the bust-up twice.
            // A place at x 450 waits at 850, which InrWaiting accepts; one left of 400 would stay
            // under 800 and not count as waiting.
            object->SetPosition(place.x + PROLOGUE_SLIDE_DISTANCE, place.y);
        } else {
            object->SetOpacity(0);
        }
    }
}

HRESULT StartPrologueEntrance(AdvObject::CManager* manager, const std::string& speaker) {
    for (const auto& entrance : kEntrances) {
        if (speaker != entrance.speaker) continue;
        AdvObject::CObject* object = InrBustup(manager, entrance.localId);
        if (!object || !InrWaiting(object, entrance.slides)) return S_FALSE;
        AdvObject::CModule* motion = manager->CreateModule(AdvObject::MODULE_KIND_KEYFRAME_MOTION);
        if (!motion) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"prologue : no motion for bust-up %u", entrance.localId);
        // Key frame 0 is taken from the object as the motion starts; the move is relative to it.
        AdvObject::SMotionKeyFrame keys[2] = {};
        keys[1].time = PROLOGUE_ENTRANCE_MS;
        keys[1].positionInterp = keys[1].opacityInterp = AdvObject::MOTION_LINEAR;
        // Both values are filled in and the options pick the one used: a slide from 850 by -400
        // ends at 450, while a fade uses only the opacity.
        keys[1].x = -PROLOGUE_SLIDE_DISTANCE;
        keys[1].opacity = 255;
        AdvObject::SKeyFrameMotionParams params{};
        params.count = 2;
        params.options = entrance.slides ? AdvObject::MOTION_POSITION | AdvObject::MOTION_RELATIVE
                                         : AdvObject::MOTION_OPACITY;
        params.keys = keys;
        if (!motion->SetParams(&params, sizeof params) || !object->AddModule(PROLOGUE_ENTRANCE_KEY, motion)) {
            // Until AddModule succeeds the motion is this function's to release; after that it has
            // to be taken off through the object.
            motion->Release();
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"prologue : motion of bust-up %u not set", entrance.localId);
        }
        const HRESULT hr = motion->Start();
        if (FAILED(hr)) {
            object->RemoveAndReleaseModule(PROLOGUE_ENTRANCE_KEY);
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"prologue : motion of bust-up %u not started", entrance.localId);
        }
        Log(SRC_LOC, LOG_REPORT, u"prologue : bust-up %u %s in", entrance.localId,
            entrance.slides ? u"slides" : u"fades");
        return S_OK;
    }
    return S_FALSE;
}
