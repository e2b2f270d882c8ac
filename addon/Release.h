// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef RELEASE_H
#define RELEASE_H

// The release of libmng whose interface the add-on is written against, as
// the add-on's texts name it. Fixed in the image, never read from the
// library at run time.
#define KAVIRON_LIBMNG_RELEASE "1.0.8"

#endif
