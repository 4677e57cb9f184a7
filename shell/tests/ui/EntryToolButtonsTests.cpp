// The pictures of the data-entry form: the tool buttons over the member tree
// show their icons and keep their tips, and the tree's items draw the node
// image with black as its transparent colour.
#include "shell/tests/ui/EntryWindowFixture.h"

#include "testsupport/Screenshot.h"
#include "testsupport/ToolButtonProbes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using testsupport::IconPixels;
using testsupport::TipOf;

struct ToolButtonCase {
    int button;
    int icon;
    const wchar_t* tip;
    const wchar_t* picture;  // the icon's file, from the top of the source tree
};

const ToolButtonCase kTreeButtons[] = {
    {IDC_MEMBER_EXPAND, IDI_MEMBER_EXPAND, L"将当前所选节点的子节点全部展开", L"entry\\res\\tool289.ico"},
    {IDC_MEMBER_FIND, IDI_MEMBER_FIND, L"从族丁结构图中当前选定的记录开始，向后查找族丁谱名",
     L"entry\\res\\tool102.ico"},
    {IDC_MEMBER_EDIT, IDI_MEMBER_EDIT, L"修改当前所选节点", L"entry\\res\\tool215.ico"},
    {IDC_MEMBER_DELETE, IDI_MEMBER_DELETE, L"删除当前所选节点", L"entry\\res\\tool219.ico"},
};

const ToolButtonCase kSyncButton = {IDC_ENTRY_SYNC_LINEAGE, IDI_ENTRY_SYNC_LINEAGE,
                                    L"在左侧“所属世系”列表中选择当前所选节点对应的世系", L"entry\\res\\tool306.ico"};

// The pixels of an icon file of the source tree loaded at 16 x 16; empty without it.
// A test that compared with the program's resource of the same id would pass
// when another library's resource had taken that id.
std::vector<std::uint32_t> IconFilePixels(const wchar_t* picture) {
    const std::wstring path = std::wstring(KINLOOM_TEST_SOURCE_DIR) + L"\\..\\..\\" + picture;
    HICON icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels = IconPixels(icon, &width, &height);
    if (icon) DestroyIcon(icon);
    return pixels;
}

}  // namespace

class EntryToolButtonsTest : public EntryWindowTest {
protected:
    // Each button is an icon button holding the 16 x 16 picture of its icon
    // resource, and the tool-tip control knows its tip.
    void ExpectToolButton(const ToolButtonCase& c) {
        SCOPED_TRACE(c.button);
        HWND button = Control(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(GetWindowLongPtrW(button, GWL_STYLE) & BS_ICON);
        HICON shown = reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
        ASSERT_NE(shown, nullptr) << "the button holds no icon";
        int width = 0, height = 0;
        const std::vector<std::uint32_t> pixels = IconPixels(shown, &width, &height);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 16);
        HICON expected =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.icon), IMAGE_ICON, 16, 16, 0));
        ASSERT_NE(expected, nullptr) << "the program carries icon " << c.icon;
        int w = 0, h = 0;
        EXPECT_EQ(pixels, IconPixels(expected, &w, &h)) << "the button shows icon " << c.icon;
        DestroyIcon(expected);
        const std::vector<std::uint32_t> own = IconFilePixels(c.picture);
        ASSERT_FALSE(own.empty()) << "no picture in " << c.picture;
        EXPECT_EQ(pixels, own) << "the button shows the picture of " << c.picture;
        EXPECT_EQ(TipOf(m_form->Hwnd(), button), c.tip);
    }
};

TEST_F(EntryToolButtonsTest, TheTreeButtonsShowTheirOwnIconsAndKeepTheirTips) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    for (const ToolButtonCase& c : kTreeButtons) ExpectToolButton(c);

    // Four different pictures: no button shows another's icon.
    std::vector<std::vector<std::uint32_t>> seen;
    for (const ToolButtonCase& c : kTreeButtons) {
        int w = 0, h = 0;
        seen.push_back(
            IconPixels(reinterpret_cast<HICON>(SendMessageW(Control(c.button), BM_GETIMAGE, IMAGE_ICON, 0)), &w, &h));
        for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_NE(seen[i], seen.back()) << c.button;
    }
    Pump(20);
    EXPECT_FALSE(testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"entry-tool-buttons").empty());
}

// The family-tree frame's icon is the system's 102, the number the system
// gives the find button's picture as well: in the program that carries both,
// the find button still shows its own magnifier, not the frame's icon.
TEST_F(EntryToolButtonsTest, TheFindButtonShowsItsOwnPictureNotTheFramesIcon) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    int w = 0, h = 0;
    const std::vector<std::uint32_t> shown =
        IconPixels(reinterpret_cast<HICON>(SendMessageW(Control(IDC_MEMBER_FIND), BM_GETIMAGE, IMAGE_ICON, 0)), &w, &h);
    const std::vector<std::uint32_t> find = IconFilePixels(L"entry\\res\\tool102.ico");
    const std::vector<std::uint32_t> frame = IconFilePixels(L"shell\\res\\frame102.ico");
    ASSERT_FALSE(find.empty());
    ASSERT_FALSE(frame.empty());
    ASSERT_NE(find, frame) << "the two pictures differ";
    EXPECT_EQ(shown, find);
    EXPECT_NE(shown, frame);
    EXPECT_EQ(testsupport::ResourceIconPixels(IDR_FAMILYTREE_FRAME), frame) << "the frame keeps its icon 102";
}

TEST_F(EntryToolButtonsTest, TheOldBookFormAlsoShowsTheSynchronisationIcon) {
    MakeWizardGenealogy(L"李始祖，生子二/李德/李仁/", 1, true);
    OpenEntryWindow();
    ASSERT_EQ(m_form->TemplateId(), static_cast<UINT>(IDD_DATA_ENTRY_OLD_LINEAGES));
    for (const ToolButtonCase& c : kTreeButtons) ExpectToolButton(c);
    ExpectToolButton(kSyncButton);
}

TEST_F(EntryToolButtonsTest, TheTreeItemsDrawTheNodeImageWithBlackTransparent) {
    MakeWizardGenealogy();
    OpenEntryWindow();
    HWND tree = Control(IDC_MEMBER_TREE);
    HIMAGELIST images = TreeView_GetImageList(tree, TVSIL_NORMAL);
    ASSERT_NE(images, nullptr) << "the tree has no image list";
    EXPECT_EQ(ImageList_GetImageCount(images), 1);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 20);
    EXPECT_EQ(cy, 20);

    // Drawn over white, the black surround stays white and the figure shows.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(images, 0, dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "black is the mask colour";
    EXPECT_EQ(GetPixel(dc, 19, 19), RGB(255, 255, 255));
    EXPECT_NE(GetPixel(dc, 10, 6), RGB(255, 255, 255)) << "the head of the figure";
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);

    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = m_form->Tree().GetRoot();
    ASSERT_TRUE(TreeView_GetItem(tree, &item));
    EXPECT_EQ(item.iImage, 0);
    EXPECT_EQ(item.iSelectedImage, 0);
}
