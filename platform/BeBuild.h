// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _BE_BUILD_H
#define _BE_BUILD_H

// Marks a name as part of an image's public interface; everything else in
// an add-on is built hidden.
#define _EXPORT __attribute__((visibility("default")))
#define _IMPORT

#endif
