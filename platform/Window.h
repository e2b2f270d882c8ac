// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _WINDOW_H
#define _WINDOW_H

#include <Looper.h>
#include <Rect.h>

#include <string>

class BView;

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21
};

enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_ZOOMABLE = 0x00000008,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000
};

#define B_CURRENT_WORKSPACE 0

// A window and its tree of views, under a top view as large as its bounds.
// On Linux it is shown in a terminal, laid out as text:
// - one character cell is as wide as a character of be_plain_font and one
//   row as high as its line (6 by 12 pixels, see Font.h): the pixel (x, y)
//   of the window falls in column x / 6 and row y / 12, rounded down, and
//   the bounds (0, 0, w, h) take w / 6 + 1 columns and h / 12 + 1 rows;
// - the window is drawn inside a frame of '+', '-' and '|', its title in
//   the top edge;
// - views are drawn parent first, then their children in order, each
//   clipped to the cells its frame and its parents' frames cover; only a
//   view with B_WILL_DRAW is asked to Draw;
// - a text drawn with DrawString starts in the cell of its left end and of
//   the top of its line (the base line less the font's ascent), and takes
//   one cell per character, whatever its font.
// There is no message loop: messages to the window and its views are
// dispatched on the caller's thread.
class BWindow : public BLooper {
public:
							BWindow(BRect frame, const char* title,
								window_type type, uint32 flags,
								uint32 workspace = B_CURRENT_WORKSPACE);
	// Deletes the views still in the window.
	virtual					~BWindow();

	// Adds a view under the top view; its AttachedToWindow runs, then its
	// children's.
			void			AddChild(BView* child, BView* before = NULL);
			bool			RemoveChild(BView* child);
			int32			CountChildren() const;
			BView*			ChildAt(int32 index) const;

			BRect			Frame() const;
			BRect			Bounds() const;
			void			SetTitle(const char* title);
			const char*		Title() const;
			window_type		Type() const;
			uint32			Flags() const;

	// The view that receives the keys, or NULL.
			BView*			CurrentFocus() const;

	// The window as text, one line per row of cells, each ended by '\n'.
	// With styled, bold text and the focused view are marked with the
	// terminal's escape sequences (bold, underline).
			std::string		RenderText(bool styled = false);

	// Shows the window on the terminal and runs its key loop until it is
	// asked to stop. The first B_NAVIGABLE view gets the focus if none has
	// it. Space and Enter go to the focused view's KeyDown (a check box is
	// clicked), Tab and the down arrow move the focus to the next navigable
	// view, Shift-Tab and the up arrow back; q quits. The window is drawn
	// again after each key, with a line naming the keys below it; on a
	// terminal too small for both, one line says the size they need
	// instead, until the terminal is made large enough.
	// When standard input is a terminal it is put in raw mode and restored
	// on every way out; when standard output is one too, the window is drawn
	// on the alternate screen, which is left again at the end. Input that
	// is not a terminal is read as it comes, its end acting as q, and each
	// drawing is printed after the one before.
	// Returns B_OK when q or the end of input stopped the loop;
	// B_INTERRUPTED when Ctrl-C, SIGINT, SIGTERM or SIGHUP did, the signal
	// then stored in *endingSignal when it is given; B_BUSY when another
	// window's loop is running; B_IO_ERROR when input fails. Meant for the
	// main thread of a program with one thread: the three signals are
	// caught only while the loop runs, and must reach this thread.
	// Other fatal signals (SIGSEGV, SIGABRT, SIGQUIT...) restore the
	// terminal and then take their usual course.
			status_t		RunInTerminal(int* endingSignal = NULL);

private:
	friend class BView;
	class TextCanvas;

			void			_SetFocus(BView* view);
			void			_ViewDetached(BView* view);
			void			_DrawView(BView* view, BPoint offset,
								BRect clip);
			void			_DrawString(BView* view, const char* string,
								BPoint location);
			void			_CollectNavigable(BView* view,
								std::vector<BView*>* views) const;
			void			_MoveFocus(int direction);
			bool			_HandleKey(const char* bytes, int32 numBytes,
								status_t* result, int* endingSignal);

			BRect			fFrame;
			char*			fTitle;
			window_type		fType;
			uint32			fFlags;
			BView*			fTopView;
			BView*			fFocus;
			TextCanvas*		fCanvas;
};

#endif
