// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <vector>

class BWindow;

// How a view follows its parent's edges: one nibble each for its top,
// left, bottom and right edge, naming the parent edge it keeps its distance
// to. The window on Linux never resizes, so the mode is only kept.
enum {
	_VIEW_TOP_ = 1,
	_VIEW_LEFT_ = 2,
	_VIEW_BOTTOM_ = 3,
	_VIEW_RIGHT_ = 4,
	_VIEW_CENTER_ = 5
};

#define _rule_(top, left, bottom, right) \
	(((top) << 12) | ((left) << 8) | ((bottom) << 4) | (right))

enum {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_ALL_SIDES = _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_,
		_VIEW_RIGHT_),
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,

	B_FOLLOW_LEFT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_),
	B_FOLLOW_RIGHT = _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_LEFT_RIGHT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_H_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),

	B_FOLLOW_TOP = _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0),
	B_FOLLOW_BOTTOM = _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_TOP_BOTTOM = _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_V_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0)
};

// What a view asks of the window.
enum {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000,
	B_WILL_DRAW = 0x20000000,
	B_PULSE_NEEDED = 0x10000000,
	B_NAVIGABLE_JUMP = 0x08000000,
	B_FRAME_EVENTS = 0x04000000,
	B_NAVIGABLE = 0x02000000,
	B_SUBPIXEL_PRECISE = 0x01000000,
	B_DRAW_ON_CHILDREN = 0x00400000
};

// A rectangle of a window, and the handler of what happens there. A view
// holds its children in the order they were added and deletes them with
// itself. On Linux a window draws in a terminal (see Window.h): a view
// with B_WILL_DRAW is asked to Draw, and what it draws with DrawString
// lands in character cells.
class BView : public BHandler {
public:
							BView(BRect frame, const char* name,
								uint32 resizingMode, uint32 flags);
	// Deletes the children. A view still in a window is taken out of it
	// first, but by then its subclass's DetachedFromWindow can no longer
	// run: remove it beforehand.
	virtual					~BView();

	virtual	void			AttachedToWindow();
	virtual	void			AllAttached();
	virtual	void			DetachedFromWindow();
	virtual	void			AllDetached();

	virtual	void			MessageReceived(BMessage* message);

	// Draws the view's content, in its own coordinates.
	virtual	void			Draw(BRect updateRect);
	// A key typed while the view has the focus.
	virtual	void			KeyDown(const char* bytes, int32 numBytes);
	virtual	void			MakeFocus(bool focus = true);
			bool			IsFocus() const;

	// The child is added last, or before the child named; it must not have
	// a parent. When this view is in a window, the child (and then its
	// children) are attached to it and their AttachedToWindow runs.
			void			AddChild(BView* child, BView* before = NULL);
	// Detaches child and its children; the caller owns it again.
			bool			RemoveChild(BView* child);
			bool			RemoveSelf();
			int32			CountChildren() const;
			BView*			ChildAt(int32 index) const;
			BView*			Parent() const;
			BWindow*		Window() const;

	// The frame is in the parent's coordinates, the bounds in the view's
	// own: same size, left-top at (0, 0).
			BRect			Frame() const;
			BRect			Bounds() const;
			void			MoveTo(BPoint where);
			void			MoveTo(float x, float y);
			void			MoveBy(float dx, float dy);
			void			ResizeTo(float width, float height);
			void			ResizeBy(float dx, float dy);
	// A view of its own has no content: its preferred size is its size.
	virtual	void			GetPreferredSize(float* width, float* height);
	virtual	void			ResizeToPreferred();

			uint32			ResizingMode() const;
	virtual	void			SetResizingMode(uint32 mode);
			uint32			Flags() const;
	virtual	void			SetFlags(uint32 flags);

	// The view starts with be_plain_font.
	virtual	void			SetFont(const BFont* font,
								uint32 mask = B_FONT_ALL);
			void			GetFont(BFont* font) const;
			void			GetFontHeight(font_height* height) const;
			float			StringWidth(const char* string) const;

	// Takes its colour from a named user-interface colour.
			void			SetViewUIColor(const char* name);
	// The name given to SetViewUIColor, or NULL.
			const char*		ViewUIColor() const;
			void			SetViewColor(rgb_color color);
			rgb_color		ViewColor() const;

	// location is the left end of the text's base line, in the view's
	// coordinates. Outside Draw, drawing goes nowhere.
			void			DrawString(const char* string, BPoint location);

private:
	friend class BWindow;

			void			_Attach(BWindow* window);
			void			_Detach();
			void			_AllAttached();
			void			_AllDetached();
			BPoint			_WindowOffset() const;

			BRect			fFrame;
			uint32			fResizingMode;
			uint32			fFlags;
			BView*			fParent;
			BWindow*		fWindow;
			std::vector<BView*> fChildren;
			BFont			fFont;
			char*			fUIColorName;
			rgb_color		fViewColor;
};

#endif
