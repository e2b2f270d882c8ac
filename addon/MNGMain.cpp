// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
// Launched directly, the add-on only shows what it is.

#include "Release.h"

#include <Alert.h>
#include <Application.h>

int main()
{
	BApplication* app = new BApplication("application/x-vnd.Trovane-Kaviron");

	// Go() deletes the alert when it returns.
	BAlert* alert = new BAlert(NULL,
		"Kaviron - MNG version :" KAVIRON_LIBMNG_RELEASE, "Ok", NULL, NULL,
		B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();

	delete app;
	return 0;
}
