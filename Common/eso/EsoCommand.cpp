// The handlers of the animation commands (ids 0 to 62) that the player runs for every command
// whose window holds the current frame.
#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/eso/EsoPlayer.h"
#include "Lib/app/Log.h"
#include "Lib/dx/OVStatic.h"
#include "Platform/win/MessageBox.h"

namespace {

constexpr DWORD kZFuncLessEqual = 4;

float Progress(INT s, INT e, INT f) {
    return e == s ? 0.0f : static_cast<float>(f - s) / static_cast<float>(e - s);
}

float Lerp(float a, float b, float t) {
    return (1.0f - t) * a + t * b;
}

float LerpAngle(float a, float b, float t) {
    // More than half a turn apart: the smaller one goes round once, so the way is the short one.
    if (std::fabs(a - b) > 180.0f) (a < b ? a : b) += 360.0f;
    return Lerp(a, b, t);
}

D3DXVECTOR3 Lerp3(const float* w, INT endWord, float t, bool wrap = false) {
    auto one = [&](int k) { return wrap ? LerpAngle(w[k], w[endWord + k], t) : Lerp(w[k], w[endWord + k], t); };
    return {one(0), one(1), one(2)};
}

D3DXVECTOR3 Bezier(const D3DXVECTOR3 p[4], float u) {
    const float a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u), c = 3 * u * u * (1 - u), d = u * u * u;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y,
            a * p[0].z + b * p[1].z + c * p[2].z + d * p[3].z};
}

// |B'(u)| from x and y alone.
float BezierSpeed(const D3DXVECTOR3 p[4], float u) {
    const float a = 3 * (1 - u) * (1 - u), b = 6 * u * (1 - u), c = 3 * u * u;
    const float dx = a * (p[1].x - p[0].x) + b * (p[2].x - p[1].x) + c * (p[3].x - p[2].x);
    const float dy = a * (p[1].y - p[0].y) + b * (p[2].y - p[1].y) + c * (p[3].y - p[2].y);
    const float squared = dx * dx + dy * dy;
    return squared > 0 ? std::sqrt(squared) : 0.0f;
}

void CurvePoints(const float* w, D3DXVECTOR3 p[4]) {
    p[0] = {w[0], w[1], w[2]};
    p[3] = {w[8], w[9], w[10]};
    p[1] = {p[0].x + w[18], p[0].y + w[19], p[0].z + w[20]};
    p[2] = {p[3].x + w[21], p[3].y + w[22], p[3].z + w[23]};
}

INT ShadowSize(INT width) {
    if (width <= 192) return 128;
    if (width <= 384) return 256;
    if (width <= 768) return 512;
    return 1024;
}

}  // namespace

bool CTestESOPlay::InrSelected(DWORD options) const {
    if ((options & (1u << 5)) && !(m_Option[0] & 1)) return false;
    if ((options & (1u << 8)) && !(m_Option[1] & 2)) return false;
    if ((options & (1u << 9)) && !(m_Option[1] & 1)) return false;
    if ((options & (1u << 10)) && !(m_Option[1] & 4)) return false;
    return true;
}

void CTestESOPlay::InrRunCommand(const SContext& c) {
    const SEsoCommand& command = *c.command;
    const float* w = command.body.f;
    const float t = Progress(c.start, c.end, c.frame);
    CTest3DObject* object = c.object;
    switch (command.id) {
    case 1: InrObjectSet(c); break;
    case 2: InrTextureSet(c); break;
    case 3: {
        const D3DXVECTOR3 p = Lerp3(w, 8, t);
        InrPosition(c, p.x, p.y, p.z);
        break;
    }
    case 4:
    case 59: {
        D3DXVECTOR3 p;
        if (!InrCurvePoint(c, &p)) break;
        if (command.id == 4)
            InrPosition(c, p.x, p.y, p.z);
        else
            InrPivot(c, p.x, p.y, p.z);
        break;
    }
    case 5: {
        const D3DXVECTOR3 p = Lerp3(w, 8, t);
        object->m_Matrix.SetScale(p.x / 100.0f, p.y / 100.0f, p.z / 100.0f);
        break;
    }
    case 6: {
        const D3DXVECTOR3 r = object->m_Matrix.GetRelativeRotation();
        object->m_Matrix.SetRotation(r.x, r.y, -Lerp(w[0], w[6], t));
        break;
    }
    case 7: {
        const float alpha = Lerp(w[0], w[6], t);
        object->SetAlpha(alpha / 100.0f);
        CTest3DObject* instance = InrCompositeObject(c.composite);
        if (instance && alpha >= 100.0f && object->m_Visible && object->m_TextureIndex >= 0) {
            if (CTestTexture* texture = EsoGetTexture(object->m_TextureIndex)) texture->Upload(instance->m_pVideoTexture);
            if (CTest3DObject* shadow = EsoGetObject(instance->m_ShadowIndex)) shadow->m_Visible = object->m_Visible;
        }
        break;
    }
    case 8:
    case 9: {
        if (c.layer >= 0 && EsoGetObjectIndex(object) == m_Anchor) {
            const CTest3DObject* follower = EsoGetObject(m_Followers[0]);
            if (!follower || !follower->m_pFirstChild) break;
        }
        const D3DXVECTOR3 r = object->m_Matrix.GetRelativeRotation();
        const float value = Lerp(w[0], w[6], t);
        if (command.id == 8) {
            object->m_Matrix.SetRotation(-value, r.y, r.z);
        } else {
            object->m_Matrix.SetRotation(r.x, value, r.z);
            if (m_Mirrored) object->m_Matrix.m_ExtraY = 180;
        }
        break;
    }
    case 10: {
        const D3DXVECTOR3 b = Lerp3(w, 8, t, true);
        object->m_Matrix.SetBaseRotation(-b.x, b.y, -b.z);
        break;
    }
    case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: InrCamera(c); break;
    case 22: InrSoundPlay(c); break;
    case 23: EsoStopAllSounds(); break;
    case 25: InrSoundLoad(c); break;
    case 57: {
        bool shown = command.body.w[1] != 0;
        for (const SComposite& instance : m_Composites) {
            if (EsoGetObject(instance.object) == object) shown = false;  // composite objects stay hidden
        }
        object->m_Visible = shown;
        if (CTest3DObject* shadow = EsoGetObject(object->m_ShadowIndex)) shadow->m_Visible = shown;
        CTest3DObject* instance = InrCompositeObject(c.composite);
        if (instance && shown && object->m_TextureIndex >= 0) {
            CTestTexture* source = EsoGetTexture(object->m_TextureIndex);
            CTestTexture* destination = EsoGetTexture(instance->m_TextureIndex);
            if (source && destination && source->m_Pow2Size != destination->m_Pow2Size) {
                Log(SRC_LOC, LOG_ERROR, u"異なるサイズのテクスチャをリンクしようとしています src = %d dest = %d File = %s",
                    object->m_TextureIndex, instance->m_TextureIndex, m_Image.m_EntryName);
            } else if (source) {
                source->Upload(instance->m_pVideoTexture);
            }
        }
        break;
    }
    case 58: {
        const D3DXVECTOR3 p = Lerp3(w, 8, t);
        InrPivot(c, p.x, p.y, p.z);
        break;
    }
    case 60: InrMarker(c); break;
    case 61:
        if (c.frame == c.start) {
            const INT* v = command.body.i;
            const INT last = static_cast<INT>(command.body.f[1] * 30.0f);
            EsoCamera()->SetShake(v[2], v[3], 2 * v[3], v[4], 2 * v[4], v[5], 2 * v[5], 0, last - c.frame + 1);
        }
        break;
    case 62:
        if (c.frame == c.start) {
            INT k = command.body.i[4] - 1;
            if (k < 0 || k > 2) k = 0;
            m_MarkerPositions[k] = {static_cast<float>(command.body.i[2]), static_cast<float>(command.body.i[3]), 0};
        }
        break;
    default: break;  // empty handlers and ids without one
    }
}

void CTestESOPlay::InrPosition(const SContext& c, float x, float y, float z) {
    CTest3DObject* object = c.object;
    D3DXVECTOR3 p;
    if (object->m_ScreenPlane)
        p = {x - c.halfWidth, y - c.halfHeight, 1.0f};
    else
        p = {x - c.halfWidth, c.halfHeight - y, z};
    if (object->m_HasParent) {
        // Children are placed relative to their parent: the centring is taken back.
        p.x += c.halfWidth;
        p.y += object->m_ScreenPlane ? c.halfHeight : -c.halfHeight;
    }
    object->m_Matrix.SetPosition(p.x, p.y, p.z);
    if (EsoGetObjectIndex(object) == m_Anchor) {
        for (INT follower : m_Followers) {
            if (CTest3DObject* f = EsoGetObject(follower)) f->m_Matrix.SetPosition(p.x, p.y, p.z);
        }
    }
}

void CTestESOPlay::InrPivot(const SContext& c, float x, float y, float z) {
    CTest3DObject* object = c.object;
    if (object->m_PivotFixed) return;
    const float halfW = object->m_HalfWidth, halfH = object->m_HalfHeight;
    const float py = object->m_ScreenPlane && z == 0 ? y - halfH : halfH - y;
    object->m_Matrix.SetPivot(x - halfW, py, z);
}

bool CTestESOPlay::InrCurvePoint(const SContext& c, D3DXVECTOR3* point) {
    const INT span = c.end - c.start;
    if (span < 0 || span >= ESO_CURVE_TABLE_SIZE) return false;
    D3DXVECTOR3 p[4];
    CurvePoints(c.command->body.f, p);
    SCurve* curve = nullptr;
    for (SCurve& known : m_Curves) {
        if (known.command == c.command && known.start == c.start && (known.object == EsoGetObjectIndex(c.object))) curve = &known;
    }
    if (!curve || c.frame == c.start) {
        if (!curve) {
            m_Curves.push_back({});
            curve = &m_Curves.back();
        }
        curve->command = c.command;
        curve->start = c.start;
        curve->object = EsoGetObjectIndex(c.object);
        // Arc length at u = 0, 0.01, ..., 1; entry i is the first sample whose length reaches i / span.
        float length[101];
        float sum = 0;
        for (int k = 0; k <= 100; ++k) {
            sum += BezierSpeed(p, k / 100.0f) / 100.0f;
            length[k] = sum;
        }
        curve->table.assign(static_cast<size_t>(span) + 1, 1.0f);
        for (INT i = 0; i < span; ++i) {
            const float goal = sum * static_cast<float>(i) / static_cast<float>(span);
            int k = 0;
            while (k < 100 && length[k] < goal) ++k;
            curve->table[i] = k / 100.0f;
        }
    }
    const INT index = c.frame - c.start;
    if (index < 0 || static_cast<size_t>(index) >= curve->table.size()) return false;
    *point = Bezier(p, curve->table[index]);
    return true;
}

void CTestESOPlay::InrObjectSet(const SContext& c) {
    const SEsoCommand& command = *c.command;
    CTest3DObject* object = c.object;
    const INT index = EsoGetObjectIndex(object);
    const DWORD options = command.body.w[ESO_OBJ_OPTIONS];
    const DWORD flags = command.body.w[ESO_OBJ_DRAW_FLAGS];
    const INT kind = command.body.i[ESO_OBJ_KIND];
    if (m_PartRestart) {
        if (options & 1) m_WantsShadow[index] = true;
        return;
    }
    if (kind == 3) {
        object->m_SwitchedOn = InrSelected(options);
        return;
    }
    const bool version1 = m_Image.m_Header[0] == ESO_MAGIC_V1;
    const INT parentLayer = version1 ? command.body.i[ESO_OBJ_PARENT] : -1;
    CTest3DObject* parent = nullptr;
    if (parentLayer >= 0) {
        parent = InrLayerObject(c.group, parentLayer, true);
        object->m_HasParent = parent != nullptr;
    }
    CTest3DObject* instance = InrCompositeObject(c.composite);
    if (!instance) {
        object->m_BlendMode = (flags & 1) ? ESO_BLEND_ADD : (flags & 2) ? 1 : 0;
        object->m_Active = true;
        if (options & 1) m_WantsShadow[index] = true;
        if (options & (1u << 11)) m_PartOption11 = true;
        for (int k = 0; k < 3; ++k) {
            if (options & (1u << (14 + k))) {
                m_Marker[k] = true;
                object->m_MarkerNumber = k + 1;
            }
        }
        if (options & (1u << 17)) {
            m_MarkedObject = index;
            m_PartOption[0] = true;
        }
        if (options & (1u << 18)) m_PartOption[1] = true;
        if (options & (1u << 19)) m_PartOption[2] = true;
        if (options & (1u << 20)) m_FastForwardStop = true;
        if (options & (1u << 22)) m_PartOption[4] = true;
        if (options & (1u << 23)) m_PartOption[5] = true;
        if (options & (1u << 21)) object->m_ZFunc = kZFuncLessEqual;
        const INT slot = (options & (1u << 24)) ? 1 : (options & (1u << 25)) ? 2 : (options & (1u << 2)) ? 0 : -1;
        if (slot >= 0) {
            m_AnchorSlots[slot] = index;
            object->m_Anchor = true;
            object->m_AnchorSlot = slot;
        }
        if (slot == 0 && m_Anchor != index) {
            m_Anchor = index;
            CTest3DObject* base = EsoGetObject(m_Base);
            for (INT& follower : m_Followers) {
                if (follower < 0) follower = GetNewObject();
                CTest3DObject* f = EsoGetObject(follower);
                if (f && base) {
                    f->SetBaseObject(base, m_Base, false);
                    f->SetDrawParent(base, false);
                }
            }
        }
        if (kind == 1) {
            auto byte = [&](DWORD word) { return static_cast<BYTE>(static_cast<INT>(command.body.f[word] * 255.0f) & 0xFF); };
            object->SetColor(byte(ESO_OBJ_RED), byte(ESO_OBJ_GREEN), byte(ESO_OBJ_BLUE), byte(ESO_OBJ_ALPHA));
            const float w = static_cast<float>(command.body.i[ESO_OBJ_WIDTH]);
            const float h = static_cast<float>(command.body.i[ESO_OBJ_HEIGHT]);
            if (!(flags & 4)) {
                object->MakeColorRect(-w / 2, h / 2, w / 2, -h / 2);
                object->m_ScreenPlane = true;
            } else {
                object->MakeColorRect(-w, -h, w, h);
            }
            object->m_Matrix.SetPosition(0, 0, 0);
            object->m_TextureMode = ESO_TEXMODE_COLOR;
            if (options & (1u << 7)) object->m_DrawGroup = 1;
        } else if (kind == 4) {
            INT preset = version1 ? command.body.i[ESO_OBJ_CAMERA_PRESET] : -1;
            if (preset < -1) {
                LogScriptMsgBox(SRC_LOC, nullptr, 0, u"ESO Play Object Set",
                                u"ESO Play Object Set：カメラのインデックスが不正です Index = %d", preset);
                preset = 0;
            }
            if (preset == -1) preset = 0;
            object->m_CameraPreset = preset;
            object->m_CameraMode = version1 ? command.body.i[ESO_OBJ_CAMERA_MODE] : 0;
            if (m_FirstCamera < 0) {
                m_FirstCamera = index;
                m_FirstCameraPreset = preset;
                m_CurrentPreset = preset;
                EsoCamera()->m_pObject = object;
            }
            if (m_CameraObjects[preset] < 0) ++m_CameraCount;
            m_CameraObjects[preset] = index;
            EsoCameraPreset(preset)->m_pObject = object;
        }
        if (slot == 0) {
            object->SetImageSize(command.body.i[ESO_OBJ_WIDTH], command.body.i[ESO_OBJ_HEIGHT]);
            EsoUpdateTree(EsoGetSceneRoot());
        }
    }
    object->SetImageSize(command.body.i[ESO_OBJ_WIDTH], command.body.i[ESO_OBJ_HEIGHT]);
    if (!instance) {
        if (options & ((1u << 6) | (1u << 12))) object->m_ScreenPlane = true;
        if (options & (1u << 12)) object->m_DrawGroup = 1;
        CTest3DObject* under = parent ? parent : EsoGetObject(m_Base);
        if (under && ((options & ESO_SWITCH_BITS) == 0 || InrSelected(options))) {
            object->SetBaseObject(under, EsoGetObjectIndex(under), false);
            object->SetDrawParent(under, false);
        }
    } else {
        CTest3DObject* under = parent ? parent : instance;
        object->SetBaseObject(under, EsoGetObjectIndex(under), false);
        object->SetDrawParent(under, false);
        object->m_BlendMode = instance->m_BlendMode;
        object->m_ScreenPlane = instance->m_ScreenPlane;
        object->m_DrawGroup = instance->m_DrawGroup;
        object->m_ZFunc = instance->m_ZFunc;
    }
    if (kind == ESO_OBJ_KIND_COMPOSITE) {
        for (const SComposite& known : m_Composites) {
            if (known.object == index) return;
        }
        const INT part = command.body.i[ESO_OBJ_COMP_PART];
        if (part < 0 || static_cast<size_t>(part) >= m_Image.m_Parts.size()) {
            Log(SRC_LOC, LOG_ERROR, u"eso : composite of layer %d names part %d of %u", c.layer, part,
                static_cast<DWORD>(m_Image.m_Parts.size()));
            return;
        }
        if (m_Composites.size() >= static_cast<size_t>(ESO_COMPOSITE_MAX)) {
            Log(SRC_LOC, LOG_ERROR, u"eso : \"%s\" composite of layer %d refused: %d composites are the most",
                m_Image.m_EntryName, c.layer, ESO_COMPOSITE_MAX);
            return;
        }
        SComposite added{};
        added.ownerGroup = c.group;
        added.group = static_cast<INT>(m_Composites.size()) + 1;
        added.start = static_cast<INT>(command.body.f[ESO_OBJ_COMP_START] * 30.0f);
        added.end = static_cast<INT>(command.body.f[ESO_OBJ_COMP_END] * 30.0f);
        added.stop = static_cast<INT>(command.body.f[ESO_OBJ_STOP_TIME] * 30.0f);
        if (added.stop < 0) added.stop = 0;
        added.object = index;
        added.part = part;
        m_Composites.push_back(added);
        object->SetImageSize(m_Image.m_Parts[part].width, m_Image.m_Parts[part].height);
        object->m_Active = false;
    }
}

void CTestESOPlay::InrTextureSet(const SContext& c) {
    if (m_PartRestart) return;
    CTest3DObject* object = c.object;
    const std::u16string name = std::u16string(c.command->body.text) + u".png";
    const INT index = EsoLoadTextureByName(name.c_str(), GetEsoArchive(), &m_TextureList, false, nullptr, nullptr);
    CTestTexture* texture = EsoGetTexture(index);
    if (!texture) return;
    CTest3DObject* instance = InrCompositeObject(c.composite);
    CTest3DObject* holder = instance ? instance : object;
    holder->m_TextureIndex = index;
    if (FAILED(texture->CreateVideoTexture(&holder->m_pVideoTexture, false)) ||
        FAILED(texture->Upload(holder->m_pVideoTexture))) {
        Log(SRC_LOC, LOG_ERROR, u"eso : texture \"%s\" could not be shown", name.c_str());
        return;
    }
    if (instance) {
        object->m_TextureIndex = index;
        object->m_pVideoTexture = instance->m_pVideoTexture;
        object->m_Borrowed = true;
    }
    const float side = static_cast<float>(texture->m_Pow2Size > 0 ? texture->m_Pow2Size : 1);
    object->MakeCenteredQuad(static_cast<float>(texture->m_Size[0]), static_cast<float>(texture->m_Size[1]), side, side,
                             object->m_ScreenPlane);
    object->SetImageSize(static_cast<INT>(side), static_cast<INT>(side));
    object->m_TextureMode = ESO_TEXMODE_MODULATE;
    const bool shadow = instance ? m_WantsShadow[EsoGetObjectIndex(instance)] : m_WantsShadow[EsoGetObjectIndex(object)];
    if (shadow) InrRoundShadow(instance ? instance : object);
}

void CTestESOPlay::InrRoundShadow(CTest3DObject* object) {
    if (object->m_ShadowIndex >= 0) return;
    CTestTexture* texture = EsoGetTexture(EsoShadowTexture());
    CTest3DObject* ground = EsoGetObject(m_Ground);
    if (!texture || !ground) return;
    CVTexture** video = EsoShadowVideoTexture();
    if (!*video && (FAILED(texture->CreateVideoTexture(video, false)) || FAILED(texture->Upload(*video)))) return;
    const INT index = EsoNewObject();
    CTest3DObject* shadow = EsoGetObject(index);
    if (!shadow) return;
    shadow->m_TextureIndex = EsoShadowTexture();
    shadow->m_pVideoTexture = *video;
    shadow->m_Borrowed = true;
    shadow->m_TextureMode = ESO_TEXMODE_MODULATE;
    shadow->SetColor(255, 255, 255, 255);
    shadow->m_DrawGroup = 1;
    shadow->m_Visible = object->m_Visible;
    const float size = static_cast<float>(ShadowSize(object->m_ImageWidth));
    shadow->MakeCenteredQuad(size, size, size, size, false);
    shadow->SetBaseObject(ground, m_Ground, false);
    shadow->SetDrawParent(ground, false);
    object->m_ShadowIndex = index;
}

void CTestESOPlay::InrCamera(const SContext& c) {
    CTest3DObject* object = c.object;
    INT n = object->m_CameraPreset;
    if (n < 0 || n >= ESO_CAMERA_PRESET_COUNT) n = 0;
    CEsoCamera* preset = EsoCameraPreset(n);
    CEsoCamera* camera = EsoCamera();
    const bool current = camera->m_pObject == object;
    const float* w = c.command->body.f;
    const float t = Progress(c.start, c.end, c.frame);
    const DWORD id = c.command->id;
    if (m_Mirrored) camera->m_Mirrored = true;
    if (current && id != 11 && id != 13) camera->SetManual(false);
    auto both = [&](auto apply) {
        apply(preset);
        if (current) apply(camera);
    };
    if (id >= 11 && id <= 14) {
        const D3DXVECTOR3 p = Lerp3(w, 8, t);
        const D3DXVECTOR3 v{p.x - c.halfWidth, c.halfHeight - p.y, p.z};
        if (id <= 12)
            both([&](CEsoCamera* cam) { cam->m_Target = v; });
        else
            both([&](CEsoCamera* cam) { cam->m_Eye = v; });
        return;
    }
    const float value = id == 19 ? Lerp(w[0], w[6], t) : LerpAngle(w[0], w[6], t);
    switch (id) {
    case 15: both([&](CEsoCamera* cam) { cam->m_RollOffset = value; }); break;
    case 16: both([&](CEsoCamera* cam) { cam->m_PitchOffset = value; }); break;
    case 17: both([&](CEsoCamera* cam) { cam->m_YawOffset = -value; }); break;
    case 18: {
        const D3DXVECTOR3 b = Lerp3(w, 8, t, true);
        both([&](CEsoCamera* cam) { cam->m_RotationBase = {b.x, -b.y, b.z}; });
        break;
    }
    case 19: both([&](CEsoCamera* cam) { cam->m_Distance = value; }); break;
    default: break;
    }
}

void CTestESOPlay::InrSoundLoad(const SContext& c) {
    const INT slot = EsoLoadSoundSlot(c.command->body.text);
    if (c.layer >= 0 && c.layer < ESO_LAYER_COUNT) m_LayerSound[c.layer] = slot;
}

void CTestESOPlay::InrSoundPlay(const SContext& c) {
    if (!c.object || !c.object->m_SwitchedOn || m_FastForward || m_Muted) return;
    if (c.layer < 0 || c.layer >= ESO_LAYER_COUNT) return;
    COVlist* list = EsoSoundList(m_LayerSound[c.layer]);
    if (!list || !g_SystemInf.IsSePlay() || !IsSoundOn()) return;
    list->Play(EsoSoundVolume(), false);
}

void CTestESOPlay::InrMarker(const SContext& c) {
    if (c.frame != c.start || !c.object) return;
    const INT index = EsoGetObjectIndex(c.object);
    if (index == m_AnchorSlots[0]) {
        if (m_Option[0] != 2) m_EndMarker = true;
    } else if (index == m_FirstCamera) {
        InrCameraChoice();
    } else if (c.object->m_MarkerNumber >= 1 && c.object->m_MarkerNumber <= 3) {
        m_Marker[c.object->m_MarkerNumber - 1] = true;
    }
}
