// The eso object tree: links and their order, refused self-links, the draw order, matrices with
// pivots, round shadows, inherited colours, screen-plane objects and clip rectangles on a headless
// frame, the whole pool as one deep chain, and objects given back to the pool.
#include <gtest/gtest.h>

#include <vector>

#include "Common/eso/EsoObject.h"
#include "tests/support/EsoKit.h"
#include "tests/support/LogLines.h"

namespace {

using TestSupport::CEsoWorld;
using TestSupport::PixelRgb;

std::vector<CTreeObjectLink*> Children(const CTreeObjectLink& parent) {
    std::vector<CTreeObjectLink*> out;
    for (CTreeObjectLink* n = parent.m_pFirstChild; n; n = n->m_pNext) out.push_back(n);
    return out;
}

TEST(EsoObjectTest, LinksKeepTheirOrderAndRefuseSelfLinks) {
    CEsoWorld eso;
    CTest3DObject* parent = eso.Object();
    CTest3DObject* a = eso.Object(parent);
    CTest3DObject* b = eso.Object(parent);
    CTest3DObject* c = eso.Object(parent);
    EXPECT_EQ(Children(*parent), (std::vector<CTreeObjectLink*>{a, b, c}));
    EXPECT_TRUE(b->SetBaseObject(parent, 1, false));  // appending under the same parent: stays
    EXPECT_EQ(Children(*parent), (std::vector<CTreeObjectLink*>{a, b, c}));
    EXPECT_TRUE(c->SetBaseObject(parent, 1, true));  // as first: to the front
    EXPECT_EQ(Children(*parent), (std::vector<CTreeObjectLink*>{c, a, b}));
    EXPECT_EQ(c->m_pNext->m_pPrev, c);
    EXPECT_EQ(b->m_pPrev, a);
    EXPECT_EQ(c->m_Matrix.m_pParent, &parent->m_Matrix);

    EXPECT_FALSE(a->SetBaseObject(a, 17, false));
    EXPECT_FALSE(a->m_DrawLink.SetBaseObject(&a->m_DrawLink, false));
    EXPECT_EQ(a->m_pParent, parent);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "ObjectIndex = 17"), 1u);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "同一オブジェクトをリンクしてます"), 2u);
    EXPECT_FALSE(a->m_Matrix.SetBaseMatrix(nullptr, 4));
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "ＮＵＬＬなマトリクスが指定されました"), 1u);
}

TEST(EsoObjectTest, SiblingsDrawLastToFirstEachAfterItsChildren) {
    CEsoWorld eso;
    // Three siblings, each with a child. Each object's rectangle starts further right the later it
    // should be drawn, so every strip shows the colour of the object drawn last over it.
    const DWORD colors[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    auto rect = [&](CTest3DObject* parent, int order) {
        CTest3DObject* object = eso.Rect(parent, colors[order], -300.0f + order * 40.0f, 100, 300, -100);
        object->m_NoColorInherit = true;  // each keeps its own colour under its parent
        return object;
    };
    CTest3DObject* first = rect(nullptr, 5);
    CTest3DObject* second = rect(nullptr, 3);
    CTest3DObject* third = rect(nullptr, 1);
    rect(first, 4);
    rect(second, 2);
    rect(third, 0);
    const std::vector<DWORD> pixels = eso.Draw();
    for (int order = 0; order < 6; ++order) {
        EXPECT_EQ(PixelRgb(pixels, 100 + order * 40 + 20, 300), colors[order]) << "drawn " << order;
    }
    EXPECT_EQ(PixelRgb(pixels, 60, 300), 0u);
}

TEST(EsoObjectTest, ScreenPlaneObjectsMapPixelsAndClipRectanglesCut) {
    CEsoWorld eso;
    CTest3DObject* square = eso.Rect(nullptr, 0x00FF00, -20, 20, 20, -20);
    square->m_Matrix.SetPosition(-100, 50, 0);
    square->SetClipRect(0, 0, 800, 600, 0, 1);  // a clip rectangle holds for what is drawn after it
    // A band across the whole screen, 400..440 down: its clip rectangle is the right half, so the
    // viewport cuts it there (the screen's width maps into that half).
    CTest3DObject* band = eso.Rect(nullptr, 0xFF0000, -400, -100, 400, -140);
    band->SetClipRect(400, 0, 400, 600, 0, 1);
    std::vector<DWORD> pixels = eso.Draw();
    // The square's centre is 100 pixels left of the screen's centre and 50 above it.
    EXPECT_EQ(PixelRgb(pixels, 300, 250), 0x00FF00u);
    EXPECT_EQ(PixelRgb(pixels, 283, 267), 0x00FF00u);
    EXPECT_EQ(PixelRgb(pixels, 325, 250), 0u);
    EXPECT_EQ(PixelRgb(pixels, 300, 275), 0u);
    EXPECT_EQ(PixelRgb(pixels, 400, 300), 0u);
    EXPECT_EQ(PixelRgb(pixels, 450, 420), 0xFF0000u);
    EXPECT_EQ(PixelRgb(pixels, 350, 420), 0u);

    // Hidden subtrees are not drawn; draw group 1 is drawn before group 0.
    CTest3DObject* over = eso.Rect(nullptr, 0x0000FF, 0, -100, 200, -140);
    over->m_DrawGroup = 1;
    pixels = eso.Draw();
    EXPECT_EQ(PixelRgb(pixels, 450, 420), 0xFF0000u);  // the band (group 0) comes after, on top
    square->m_HideSubtree = true;
    pixels = eso.Draw();
    EXPECT_EQ(PixelRgb(pixels, 300, 250), 0u);
}

TEST(EsoObjectTest, MatricesColoursAndShadows) {
    CEsoWorld eso;
    // Scale 1, no rotation, pivot (10, 0, 0) at the origin: the quad moves by -10 in x.
    CTest3DObject* pivoted = eso.Object();
    pivoted->m_Matrix.SetPivot(10, 0, 0);
    CTest3DObject* turned = eso.Object();
    turned->m_Matrix.SetRotation(0, 0, 90);
    turned->m_Matrix.SetPosition(5, 0, 0);
    CTest3DObject* child = eso.Object(turned);
    child->m_Matrix.SetPosition(1, 0, 0);

    // Inherited colour: byte by byte, the floor of a x b / 255.
    CTest3DObject* parent = eso.Object();
    parent->SetColor(200, 100, 255, 128);
    CTest3DObject* tinted = eso.Object(parent);
    tinted->SetColor(100, 255, 7, 255);
    CTest3DObject* own = eso.Object(parent);
    own->SetColor(100, 255, 7, 255);
    own->m_NoColorInherit = true;

    // A caster 342 high: its shadow lies on the ground at half its alpha.
    CTest3DObject* caster = eso.Object();
    caster->m_Matrix.SetPosition(30, 342, -8);
    CTest3DObject* shadow = eso.Object();
    caster->m_ShadowIndex = EsoGetObjectIndex(shadow);
    CTest3DObject* low = eso.Object();
    low->m_Matrix.SetPosition(0, 100, 0);
    CTest3DObject* lowShadow = eso.Object();
    low->m_ShadowIndex = EsoGetObjectIndex(lowShadow);
    CTest3DObject* high = eso.Object();
    high->m_Matrix.SetPosition(0, 500, 0);
    CTest3DObject* highShadow = eso.Object();
    high->m_ShadowIndex = EsoGetObjectIndex(highShadow);

    EsoUpdateTree(EsoGetSceneRoot());
    EXPECT_FLOAT_EQ(pivoted->m_Matrix.m_World._41, -10.0f);
    EXPECT_FLOAT_EQ(pivoted->m_Matrix.m_World._42, 0.0f);
    // A child moves with its parent: (1, 0, 0) turned a quarter about z, then moved by 5.
    EXPECT_NEAR(child->m_Matrix.m_World._41, 5.0f, 1e-5f);
    EXPECT_NEAR(child->m_Matrix.m_World._42, 1.0f, 1e-5f);

    EXPECT_EQ(tinted->m_Effective[0], 78);  // 200 x 100 / 255 = 78.4
    EXPECT_EQ(tinted->m_Effective[1], 100);
    EXPECT_EQ(tinted->m_Effective[2], 7);
    EXPECT_EQ(tinted->m_Effective[3], 128);
    EXPECT_EQ(own->m_Effective[0], 100);

    EXPECT_FLOAT_EQ(shadow->m_ColorF[3], 0.5f);
    EXPECT_EQ(shadow->m_Color[3], 127);
    EXPECT_FLOAT_EQ(shadow->m_Matrix.m_World._41, 30.0f);
    EXPECT_FLOAT_EQ(shadow->m_Matrix.m_World._42, -127.0f);
    EXPECT_FLOAT_EQ(shadow->m_Matrix.m_World._43, -8.0f);
    EXPECT_FLOAT_EQ(lowShadow->m_ColorF[3], 1.0f);
    EXPECT_FLOAT_EQ(highShadow->m_ColorF[3], 0.0f);
}

TEST(EsoObjectTest, TheWholePoolAsOneChainUpdatesAndDraws) {
    CEsoWorld eso;
    CTest3DObject* top = eso.Rect(nullptr, 0xFFFFFF, -50, 50, 50, -50);
    CTest3DObject* last = top;
    for (INT i = 2; i < ESO_OBJECT_POOL_SIZE; ++i) {
        last = eso.Object(last);
        ASSERT_NE(last, nullptr);
        last->m_ScreenPlane = true;
        last->m_Matrix.SetPosition(0.01f, 0, 0);
    }
    EXPECT_EQ(EsoNewObject(), -1);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "オブジェクト確保できません。最大を超えました。"), 1u);
    // The deepest object is drawn first, the chain's top last, over it.
    last->m_TextureMode = ESO_TEXMODE_COLOR;
    last->SetColor(0, 0, 255, 255);
    last->MakeColorRect(-100, 100, 100, -100);
    const std::vector<DWORD> pixels = eso.Draw();
    EXPECT_NEAR(last->m_Matrix.m_Local._41, (ESO_OBJECT_POOL_SIZE - 2) * 0.01f, 0.5f);
    EXPECT_EQ(PixelRgb(pixels, 400, 300), 0xFFFFFFu);
    EXPECT_EQ(PixelRgb(pixels, 400, 380), 0x0000FFu);
    EXPECT_EQ(PixelRgb(pixels, 580, 300), 0x0000FFu);  // moved right by the chain's 92 pixels
    EXPECT_EQ(PixelRgb(pixels, 320, 300), 0u);
}

TEST(EsoObjectTest, AReleasedObjectLeavesBothTrees) {
    CEsoWorld eso;
    CTest3DObject* parent = eso.Object();
    CTest3DObject* child = eso.Object(parent);
    CTest3DObject* shadow = eso.Object();
    parent->m_ShadowIndex = EsoGetObjectIndex(shadow);
    const INT parentIndex = EsoGetObjectIndex(parent);
    EsoUnUseObject(parent);
    EXPECT_FALSE(parent->m_InUse);
    EXPECT_FALSE(shadow->m_InUse);  // the round shadow goes with it
    EXPECT_EQ(child->m_pParent, nullptr);
    EXPECT_EQ(child->m_DrawLink.m_pParent, nullptr);
    EXPECT_FALSE(child->m_Matrix.m_HasParent);
    EXPECT_TRUE(Children(*EsoGetSceneRoot()).empty());

    // The object comes back from the pool with nothing under it in either tree.
    EXPECT_EQ(EsoNewObject(), parentIndex);
    EXPECT_EQ(parent->m_pFirstChild, nullptr);
    EXPECT_EQ(parent->m_DrawLink.m_pFirstChild, nullptr);
    EsoUnUseObject(nullptr);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "開放オブジェクトがＮＵＬＬです。"), 1u);
}

}  // namespace
