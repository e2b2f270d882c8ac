// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef MNG_CONFIG_VIEW_H
#define MNG_CONFIG_VIEW_H

#include <View.h>

class BCheckBox;
class BMessage;

// The add-on's settings panel: its name, its maker, the decoder's version
// and a check box for the handlePNG option. Toggling the box flips the
// process-wide option at once, under g_settings_lock.
class MNGConfigView : public BView {
public:
	// ioExtension is the kit's message; the panel does not use it.
							MNGConfigView(BMessage* ioExtension);
	virtual					~MNGConfigView();

	virtual	void			MessageReceived(BMessage* message);
	virtual	void			AttachedToWindow();

private:
			BCheckBox*		fCheckBox;
};

#endif
