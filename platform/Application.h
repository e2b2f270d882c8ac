// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <SupportDefs.h>

// The application object. It only keeps its signature: there is no message
// loop on Linux, and none is needed by an about box.
class BApplication {
public:
							BApplication(const char* signature);
	virtual					~BApplication();

			const char*		Signature() const;

private:
							BApplication(const BApplication&) = delete;
			BApplication&	operator=(const BApplication&) = delete;

			char*			fSignature;
};

// The application object of this process, or NULL.
extern BApplication* be_app;

#endif
