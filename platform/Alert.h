// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _ALERT_H
#define _ALERT_H

#include <SupportDefs.h>

enum button_width {
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL
};

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT
};

// A message box with up to three buttons. On Linux it is drawn in the
// terminal on standard output: a frame around the title, the text and the
// buttons, the rightmost of which is the default.
class BAlert {
public:
							BAlert(const char* title, const char* text,
								const char* button0,
								const char* button1 = NULL,
								const char* button2 = NULL,
								button_width width = B_WIDTH_AS_USUAL,
								alert_type type = B_INFO_ALERT);
	virtual					~BAlert();

			const char*		Text() const;
			int32			CountButtons() const;
			alert_type		AlertType() const;

	// Shows the alert and waits for a button: when standard input is a
	// terminal, Enter presses the default button and the number of a button
	// (1 to 3) presses that one; otherwise the default is pressed at once.
	// Returns the index of the button pressed and deletes the alert.
			int32			Go();

private:
							BAlert(const BAlert&) = delete;
			BAlert&			operator=(const BAlert&) = delete;

			char*			fTitle;
			char*			fText;
			char*			fButtons[3];
			int32			fButtonCount;
			alert_type		fType;
};

#endif
