// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include <Application.h>

#include <stdlib.h>
#include <string.h>

BApplication* be_app = NULL;

BApplication::BApplication(const char* signature)
	:
	fSignature(strdup(signature != NULL ? signature : ""))
{
	be_app = this;
}

BApplication::~BApplication()
{
	if (be_app == this)
		be_app = NULL;
	free(fSignature);
}

const char* BApplication::Signature() const
{
	return fSignature != NULL ? fSignature : "";
}
