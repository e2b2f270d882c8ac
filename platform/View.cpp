// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <View.h>

#include <Window.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

// Keeps a tree of views, with each frame relative to the parent, and connects it to a window.
// Adding or removing a child under a window walks its subtree twice: _Attach or _Detach changes
// the window and handler links and calls the first hook, then _AllAttached or _AllDetached calls
// the second once the whole subtree has changed. A parent deletes the children it still has. Text
// is measured with the view's own font and drawn by the window.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BHandler(name),
	fFrame(frame),
	fResizingMode(resizingMode),
	fFlags(flags),
	fParent(NULL),
	fWindow(NULL),
	fFont(be_plain_font),
	fUIColorName(NULL),
	fViewColor(ui_color(B_UI_PANEL_BACKGROUND_COLOR))
{
}

BView::~BView()
{
	// The derived part is already destroyed here, so this view's detach hooks reach only the empty
	// versions in BView. A subclass that relies on its own hooks must be removed before it is
	// deleted.
	RemoveSelf();
	for (BView* child : fChildren) {
		// Each child would take itself out of the list it is deleted from.
		child->fParent = NULL;
		delete child;
	}
	free(fUIColorName);
}

void BView::AttachedToWindow()
{
}

void BView::AllAttached()
{
}

void BView::DetachedFromWindow()
{
}

void BView::AllDetached()
{
}

void BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void BView::Draw(BRect)
{
}

void BView::KeyDown(const char*, int32)
{
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == NULL)
		return;
	// Giving up the focus acts only when this view has it, so the focus of another view is left
	// alone.
	if (focus)
		fWindow->_SetFocus(this);
	else if (IsFocus())
		fWindow->_SetFocus(NULL);
}

bool BView::IsFocus() const
{
	return fWindow != NULL && fWindow->CurrentFocus() == this;
}

void BView::AddChild(BView* child, BView* before)
{
	// A child that still has a parent is ignored; it must be removed there first.
	if (child == NULL || child->fParent != NULL || child == this)
		return;
	// If before is not among the children, find returns end() and the child is appended, just as
	// with NULL.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(before != NULL ? position : fChildren.end(), child);
	child->fParent = this;
	// Must come before _Attach: AddHandler would make the window the next handler of a view that
	// has none.
	child->SetNextHandler(this);
	if (fWindow != NULL) {
		child->_Attach(fWindow);
		child->_AllAttached();
	}
}

bool BView::RemoveChild(BView* child)
{
	if (child == NULL || child->fParent != this)
		return false;
	// The hooks run while the child is still in the list, so Parent() works in them. By the time
	// of AllDetached, Window() is already NULL.
	if (child->fWindow != NULL) {
		child->_Detach();
		child->_AllDetached();
	}
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = NULL;
	if (child->NextHandler() == this)
		child->SetNextHandler(NULL);
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != NULL && fParent->RemoveChild(this);
}

int32 BView::CountChildren() const
{
	return (int32)fChildren.size();
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return NULL;
	return fChildren[index];
}

BView* BView::Parent() const
{
	return fParent;
}

BWindow* BView::Window() const
{
	return fWindow;
}

BRect BView::Frame() const
{
	return fFrame;
}

BRect BView::Bounds() const
{
	// The same size as the frame, moved to the origin: (10, 20, 109, 69) gives (0, 0, 99, 49).
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BView::MoveTo(BPoint where)
{
	fFrame.OffsetTo(where);
}

void BView::MoveTo(float x, float y)
{
	fFrame.OffsetTo(x, y);
}

void BView::MoveBy(float dx, float dy)
{
	fFrame.OffsetBy(dx, dy);
}

void BView::ResizeTo(float width, float height)
{
	// Width and height are distances between edges, so 99 by 49 covers 100 by 50 pixels.
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
}

void BView::ResizeBy(float dx, float dy)
{
	fFrame.right += dx;
	fFrame.bottom += dy;
}

void BView::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = fFrame.Width();
	if (height != NULL)
		*height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
	float width, height;
	// A virtual call, so the subclass decides the size; the version here returns the current one
	// and changes nothing. An override must fill in both values, as they start uninitialised.
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

uint32 BView::ResizingMode() const
{
	return fResizingMode;
}

void BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}

uint32 BView::Flags() const
{
	return fFlags;
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font != NULL)
		fFont.SetTo(*font, mask);
}

void BView::GetFont(BFont* font) const
{
	*font = fFont;
}

void BView::GetFontHeight(font_height* height) const
{
	fFont.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
	return fFont.StringWidth(string);
}

void BView::SetViewUIColor(const char* name)
{
	free(fUIColorName);
	fUIColorName = name != NULL ? strdup(name) : NULL;
	// The colour is looked up once and stored; ViewColor returns this value without asking again.
	fViewColor = ui_color(name);
}

const char* BView::ViewUIColor() const
{
	return fUIColorName;
}

void BView::SetViewColor(rgb_color color)
{
	// A plain colour replaces a named one, so ViewUIColor returns NULL from here on.
	free(fUIColorName);
	fUIColorName = NULL;
	fViewColor = color;
}

rgb_color BView::ViewColor() const
{
	return fViewColor;
}

void BView::DrawString(const char* string, BPoint location)
{
	if (fWindow != NULL && string != NULL)
		fWindow->_DrawString(this, string, location);
}

void BView::_Attach(BWindow* window)
{
	// Set before the hook, so that AttachedToWindow can use Window() and MakeFocus. Parents are
	// attached before their children.
	fWindow = window;
	window->AddHandler(this);
	// AddHandler keeps a next handler already set: the parent's.
	if (fParent == NULL)
		SetNextHandler(window);
	AttachedToWindow();
	for (BView* child : fChildren)
		child->_Attach(window);
}

void BView::_AllAttached()
{
	// Children go first, so a view's AllAttached runs after those of its whole subtree.
	for (BView* child : fChildren)
		child->_AllAttached();
	AllAttached();
}

void BView::_Detach()
{
	// The hook runs first, while the window and the handler links are still in place; fWindow is
	// cleared last because the steps between need it.
	DetachedFromWindow();
	for (BView* child : fChildren)
		child->_Detach();
	fWindow->_ViewDetached(this);
	BHandler* next = NextHandler();
	fWindow->RemoveHandler(this);
	// RemoveHandler forgets the window as next handler, not the parent.
	SetNextHandler(next == fWindow ? NULL : next);
	fWindow = NULL;
}

void BView::_AllDetached()
{
	for (BView* child : fChildren)
		child->_AllDetached();
	AllDetached();
}

BPoint BView::_WindowOffset() const
{
	BPoint offset(0, 0);
	// Adds up the frame corners from this view to the topmost one: a view at (5, 5) in a parent at
	// (10, 20) gives (15, 25).
	for (const BView* view = this; view != NULL; view = view->fParent) {
		offset.x += view->fFrame.left;
		offset.y += view->fFrame.top;
	}
	return offset;
}
