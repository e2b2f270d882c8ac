// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Alert.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// Draws a message box as text on standard output and reads the choice from standard input. The
// constructor copies its strings and counts the buttons; Go() then builds the button row, splits
// the text into lines, sizes the frame to the widest of them and prints it in one piece. Go() ends
// by deleting the object, so an alert must come from new and cannot be used after that call.
static char* Copy(const char* text)
{
	return text != NULL ? strdup(text) : NULL;
}

// Columns a UTF-8 text takes, counting one per character.
static size_t Columns(const std::string& text)
{
	size_t columns = 0;
	for (unsigned char c : text) {
		// Continuation bytes have the form 10xxxxxx and are skipped: "é" is C3 A9 and counts once.
		if ((c & 0xC0) != 0x80)
			columns++;
	}
	return columns;
}

static std::vector<std::string> Lines(const char* text)
{
	std::vector<std::string> lines;
	std::string line;
	for (const char* c = text != NULL ? text : ""; *c != '\0'; c++) {
		if (*c == '\n') {
			lines.push_back(line);
			line.clear();
		} else if (*c != '\r')
			line += *c;
	}
	// What follows the last newline is a line too, so NULL or empty text still gives one empty
	// line.
	lines.push_back(line);
	return lines;
}

BAlert::BAlert(const char* title, const char* text, const char* button0,
	const char* button1, const char* button2, button_width, alert_type type)
	:
	fTitle(Copy(title)),
	fText(Copy(text)),
	fButtons{Copy(button0), Copy(button1), Copy(button2)},
	fButtonCount(0),
	fType(type)
{
	// Buttons after the first missing one do not exist.
	while (fButtonCount < 3 && fButtons[fButtonCount] != NULL)
		fButtonCount++;
}

BAlert::~BAlert()
{
	free(fTitle);
	free(fText);
	for (char* button : fButtons)
		free(button);
}

const char* BAlert::Text() const
{
	return fText != NULL ? fText : "";
}

int32 BAlert::CountButtons() const
{
	return fButtonCount;
}

alert_type BAlert::AlertType() const
{
	return fType;
}

int32 BAlert::Go()
{
	bool interactive = isatty(STDIN_FILENO) == 1;

	std::string buttons;
	for (int32 i = 0; i < fButtonCount; i++) {
		if (i > 0)
			buttons += "  ";
		buttons += "[ ";
		if (fButtonCount > 1 && interactive)
			buttons += std::to_string(i + 1) + ": ";
		buttons += fButtons[i];
		buttons += " ]";
	}

	std::vector<std::string> lines;
	if (fTitle != NULL && fTitle[0] != '\0') {
		lines.push_back(fTitle);
		lines.push_back("");
	}
	for (const std::string& line : Lines(fText))
		lines.push_back(line);

	// With buttons No and Yes on a terminal the row is "[ 1: No ]  [ 2: Yes ]", 21 columns;
	// shorter lines are padded to that and the border gets 23 dashes.
	size_t width = Columns(buttons);
	for (const std::string& line : lines)
		width = std::max(width, Columns(line));

	std::string border = "+" + std::string(width + 2, '-') + "+\n";
	std::string box = border;
	for (const std::string& line : lines)
		box += "| " + line + std::string(width - Columns(line), ' ') + " |\n";
	if (!buttons.empty()) {
		box += "| " + std::string(width, ' ') + " |\n";
		box += "| " + std::string(width - Columns(buttons), ' ') + buttons
			+ " |\n";
	}
	box += border;
	fputs(box.c_str(), stdout);
	fflush(stdout);

	// The rightmost button is the default, as on screen.
	int32 pressed = fButtonCount > 0 ? fButtonCount - 1 : 0;
	if (interactive && fButtonCount > 0) {
		char answer[64];
		if (fgets(answer, sizeof(answer), stdin) != NULL) {
			// atoi gives 0 for a bare Enter or a word, which is out of range and leaves the
			// default.
			int number = atoi(answer);
			if (number >= 1 && number <= fButtonCount)
				pressed = number - 1;
		}
	}

	delete this;
	return pressed;
}
