// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Window.h>

#include <Message.h>
#include <View.h>

#include "private/TerminalSession.h"

#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

static const char kKeysHelp[] = "Space/Enter: click  Tab: next  Esc/q: quit\n";

namespace {

// A character cell's size in pixels: a character and a line of the plain
// font.
float CellWidth()
{
	return be_plain_font->StringWidth(" ");
}

float CellHeight()
{
	font_height height;
	be_plain_font->GetHeight(&height);
	return height.ascent + height.descent + height.leading;
}

int Column(float x)
{
	return (int)floorf(x / CellWidth());
}

int Row(float y)
{
	return (int)floorf(y / CellHeight());
}

// What the terminal shows of the window: its drawing and the keys' line,
// or, where the terminal is too small for them, one line that says how
// large it must be, cut to the terminal's width.
std::string TerminalScreen(BWindow* window, const TerminalSession& terminal)
{
	std::string drawing = window->RenderText(terminal.IsStyled());
	BRect bounds = window->Bounds();
	int columns = std::max(Column(bounds.right) + 3,
		(int)strlen(kKeysHelp) - 1);
	// The window's rows, its frame's two, the keys' line, and the line the
	// cursor is left on.
	int rows = Row(bounds.bottom) + 5;
	int haveColumns, haveRows;
	if (!terminal.GetSize(&haveColumns, &haveRows)
		|| (haveColumns >= columns && haveRows >= rows)) {
		return drawing + kKeysHelp;
	}
	std::string line = "Terminal too small (" + std::to_string(haveColumns)
		+ " x " + std::to_string(haveRows) + "); " + window->Title()
		+ " needs " + std::to_string(columns) + " x " + std::to_string(rows)
		+ ". Enlarge it, or press q to quit.";
	// Short of the last column, where a terminal may already wrap.
	if ((int)line.size() > haveColumns - 1)
		line.resize(std::max(haveColumns - 1, 0));
	return line;
}

// Bytes in the UTF-8 sequence that starts with lead.
int SequenceLength(unsigned char lead)
{
	if (lead >= 0xF0)
		return 4;
	if (lead >= 0xE0)
		return 3;
	if (lead >= 0xC0)
		return 2;
	return 1;
}

// How long the rest of an escape sequence may take to follow its Esc, in
// milliseconds: a terminal sends a sequence at once, a person does not type
// that fast.
const int kEscapeDelay = 50;

// The bytes of the key that starts keys: an escape sequence up to its final
// byte (or all there is), Alt and a key as one, a lone Esc, or a UTF-8
// sequence.
int32 KeyLength(const char* keys, size_t count, bool* complete = NULL)
{
	if (complete != NULL)
		*complete = true;
	if (keys[0] != B_ESCAPE)
		return std::min<int32>(SequenceLength(keys[0]), count);
	if (count == 1 || keys[1] == B_ESCAPE) {
		if (complete != NULL)
			*complete = count > 1;
		return 1;
	}
	if (keys[1] != '[' && keys[1] != 'O')
		return std::min<int32>(1 + SequenceLength(keys[1]), count);
	for (size_t length = 2; length < count; length++) {
		if (keys[length] >= 0x40 && keys[length] <= 0x7e)
			return length + 1;
	}
	if (complete != NULL)
		*complete = false;
	return count;
}

// Whether keys ends with a whole key, not with what may be the start of an
// escape sequence.
bool KeysComplete(const std::string& keys)
{
	bool complete = true;
	for (size_t i = 0; i < keys.size();)
		i += KeyLength(keys.data() + i, keys.size() - i, &complete);
	return complete;
}

BRect Intersection(const BRect& a, const BRect& b)
{
	return BRect(std::max(a.left, b.left), std::max(a.top, b.top),
		std::min(a.right, b.right), std::min(a.bottom, b.bottom));
}

}	// namespace


class BWindow::TextCanvas {
public:
	struct Cell {
		std::string glyph = " ";
		bool bold = false;
		bool underline = false;
	};

	TextCanvas(int columns, int rows)
		:
		columns(columns),
		rows(rows),
		cells(columns * rows)
	{
	}

	Cell* At(int column, int row)
	{
		if (column < 0 || column >= columns || row < 0 || row >= rows)
			return NULL;
		return &cells[row * columns + column];
	}

	int columns;
	int rows;
	std::vector<Cell> cells;

	// The view being drawn: its left-top in the window, the cells it may
	// draw in, and whether it has the focus.
	BView* view = NULL;
	BPoint origin;
	int clipLeft = 0, clipTop = 0, clipRight = -1, clipBottom = -1;
	bool focus = false;
};


BWindow::BWindow(BRect frame, const char* title, window_type type,
	uint32 flags, uint32)
	:
	BLooper(title),
	fFrame(frame),
	fTitle(strdup(title != NULL ? title : "")),
	fType(type),
	fFlags(flags),
	fTopView(NULL),
	fFocus(NULL),
	fCanvas(NULL)
{
	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL_SIDES, 0);
	fTopView->_Attach(this);
	fTopView->_AllAttached();
}

BWindow::~BWindow()
{
	// The views are told they leave while the window is still whole.
	fTopView->_Detach();
	fTopView->_AllDetached();
	delete fTopView;
	free(fTitle);
}

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BRect BWindow::Frame() const
{
	return fFrame;
}

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::SetTitle(const char* title)
{
	free(fTitle);
	fTitle = strdup(title != NULL ? title : "");
	SetName(fTitle);
}

const char* BWindow::Title() const
{
	return fTitle;
}

window_type BWindow::Type() const
{
	return fType;
}

uint32 BWindow::Flags() const
{
	return fFlags;
}

BView* BWindow::CurrentFocus() const
{
	return fFocus;
}

std::string BWindow::RenderText(bool styled)
{
	BRect bounds = Bounds();
	TextCanvas canvas(Column(bounds.right) + 1, Row(bounds.bottom) + 1);
	fCanvas = &canvas;
	_DrawView(fTopView, BPoint(0, 0), bounds);
	fCanvas = NULL;

	std::string title = fTitle;
	size_t room = canvas.columns > 3 ? canvas.columns - 3 : 0;
	if (title.size() > room)
		title.resize(room);
	std::string top = "+";
	if (!title.empty())
		top += "- " + title + " ";
	while ((int)top.size() < canvas.columns + 1)
		top += '-';

	std::string text = top + "+\n";
	for (int row = 0; row < canvas.rows; row++) {
		text += '|';
		bool bold = false;
		bool underline = false;
		for (int column = 0; column < canvas.columns; column++) {
			const TextCanvas::Cell& cell = *canvas.At(column, row);
			if (styled && (cell.bold != bold || cell.underline != underline)) {
				text += "\x1b[0m";
				if (cell.bold)
					text += "\x1b[1m";
				if (cell.underline)
					text += "\x1b[4m";
				bold = cell.bold;
				underline = cell.underline;
			}
			text += cell.glyph;
		}
		if (bold || underline)
			text += "\x1b[0m";
		text += "|\n";
	}
	text += "+" + std::string(canvas.columns, '-') + "+\n";
	return text;
}

status_t BWindow::RunInTerminal(int* endingSignal)
{
	TerminalSession terminal;
	if (terminal.InitCheck() != B_OK)
		return terminal.InitCheck();

	if (fFocus == NULL)
		_MoveFocus(1);

	for (;;) {
		terminal.Show(TerminalScreen(this, terminal));

		std::string keys;
		bool ended = false;
		// Esc is a key of its own, and the start of the sequences that
		// arrow keys send: what may be the start of one waits a moment for
		// the rest, and a lone Esc is only one when nothing follows.
		while (keys.empty() || !KeysComplete(keys)) {
			char buffer[64];
			int signal = 0;
			ssize_t count = terminal.ReadKeys(buffer, sizeof(buffer), &signal,
				keys.empty() ? -1 : kEscapeDelay);
			if (count == B_INTERRUPTED) {
				if (endingSignal != NULL)
					*endingSignal = signal;
				return B_INTERRUPTED;
			}
			if (count == TerminalSession::kResized) {
				// Drawn again at once, at the new size.
				terminal.Show(TerminalScreen(this, terminal));
				continue;
			}
			if (count == B_TIMED_OUT)
				break;
			if (count < 0)
				return B_IO_ERROR;
			if (count == 0) {
				if (keys.empty())
					return B_OK;
				ended = true;
				break;
			}
			keys.append(buffer, count);
		}

		// One key at a time, each followed by a drawing of its effect.
		for (size_t i = 0; i < keys.size();) {
			int32 length = KeyLength(keys.data() + i, keys.size() - i);
			status_t result;
			if (!_HandleKey(keys.data() + i, length, &result, endingSignal))
				return result;
			i += length;
			if (i < keys.size())
				terminal.Show(TerminalScreen(this, terminal));
		}
		if (ended)
			return B_OK;
	}
}

void BWindow::_SetFocus(BView* view)
{
	fFocus = view;
}

void BWindow::_ViewDetached(BView* view)
{
	if (fFocus == view)
		fFocus = NULL;
}

void BWindow::_DrawView(BView* view, BPoint offset, BRect clip)
{
	BRect frame = view->Frame();
	frame.OffsetBy(offset.x, offset.y);
	BRect visible = Intersection(frame, clip);
	if (!visible.IsValid())
		return;

	if ((view->Flags() & B_WILL_DRAW) != 0) {
		fCanvas->view = view;
		fCanvas->origin = frame.LeftTop();
		fCanvas->clipLeft = Column(visible.left);
		fCanvas->clipTop = Row(visible.top);
		fCanvas->clipRight = Column(visible.right);
		fCanvas->clipBottom = Row(visible.bottom);
		fCanvas->focus = view == fFocus;
		view->Draw(view->Bounds());
		fCanvas->view = NULL;
	}
	for (int32 i = 0; i < view->CountChildren(); i++)
		_DrawView(view->ChildAt(i), frame.LeftTop(), visible);
}

void BWindow::_DrawString(BView* view, const char* string, BPoint location)
{
	if (fCanvas == NULL || fCanvas->view != view)
		return;

	font_height height;
	view->fFont.GetHeight(&height);
	int row = Row(fCanvas->origin.y + location.y - height.ascent);
	if (row < fCanvas->clipTop || row > fCanvas->clipBottom)
		return;

	int column = Column(fCanvas->origin.x + location.x);
	for (const char* c = string; *c != '\0'; column++) {
		int length = SequenceLength((unsigned char)*c);
		std::string glyph;
		for (int i = 0; i < length && c[i] != '\0'; i++)
			glyph += c[i];
		c += glyph.size();
		if ((unsigned char)glyph[0] < 0x20 || glyph[0] == 0x7f)
			glyph = "?";

		TextCanvas::Cell* cell = fCanvas->At(column, row);
		if (cell == NULL || column < fCanvas->clipLeft
			|| column > fCanvas->clipRight) {
			continue;
		}
		cell->glyph = glyph;
		cell->bold = view->fFont.IsBold();
		cell->underline = fCanvas->focus;
	}
}

void BWindow::_CollectNavigable(BView* view, std::vector<BView*>* views) const
{
	if ((view->Flags() & B_NAVIGABLE) != 0)
		views->push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		_CollectNavigable(view->ChildAt(i), views);
}

void BWindow::_MoveFocus(int direction)
{
	std::vector<BView*> views;
	_CollectNavigable(fTopView, &views);
	if (views.empty())
		return;

	auto current = std::find(views.begin(), views.end(), fFocus);
	size_t index;
	if (current == views.end())
		index = direction > 0 ? 0 : views.size() - 1;
	else {
		index = current - views.begin();
		index = (index + views.size() + direction) % views.size();
	}
	views[index]->MakeFocus(true);
}

bool BWindow::_HandleKey(const char* bytes, int32 numBytes, status_t* result,
	int* endingSignal)
{
	if (numBytes == 1) {
		switch (bytes[0]) {
			case 'q':
			case 'Q':
			case B_ESCAPE:	// only ever a lone Esc here
				*result = B_OK;
				return false;
			case 0x03:	// Ctrl-C, read as a key in raw mode
				if (endingSignal != NULL)
					*endingSignal = SIGINT;
				*result = B_INTERRUPTED;
				return false;
			case B_TAB:
				_MoveFocus(1);
				return true;
			case '\r': {
				// A terminal's Enter.
				char enter = B_ENTER;
				if (fFocus != NULL)
					fFocus->KeyDown(&enter, 1);
				return true;
			}
		}
	} else if (numBytes == 3 && bytes[0] == B_ESCAPE) {
		switch (bytes[2]) {
			case 'B':	// down
				_MoveFocus(1);
				return true;
			case 'A':	// up
			case 'Z':	// Shift-Tab
				_MoveFocus(-1);
				return true;
		}
	}
	if (fFocus != NULL)
		fFocus->KeyDown(bytes, numBytes);
	return true;
}
