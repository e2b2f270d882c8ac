// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef PICTURE_OUTPUT_H
#define PICTURE_OUTPUT_H

// A picture written to "-": the run's picture output (RunContext) as a
// stream.

#include <DataIO.h>

// Writes all of buffer to the descriptor, again after a signal; returns
// what was written, else what went before a failure, else the failure's
// status.
ssize_t WriteToDescriptor(int descriptor, const void* buffer, size_t size);

class PictureOutput : public BDataIO {
public:
	explicit				PictureOutput(int descriptor)
								: fDescriptor(descriptor) {}

	virtual	ssize_t			Write(const void* buffer, size_t size)
								{ return WriteToDescriptor(fDescriptor,
									buffer, size); }

private:
			int				fDescriptor;
};

#endif
