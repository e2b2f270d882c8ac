// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#ifndef _BYTEORDER_H
#define _BYTEORDER_H

#include <SupportDefs.h>

#include <string.h>

// Converts 32-bit integers and floats between the host's byte order and a fixed big- or
// little-endian one. The compiler's byte order macro picks either a byte swap or a plain cast for
// each conversion, so callers need not know the host.
static inline uint32 __swap_int32(uint32 value)
{
	return __builtin_bswap32(value);
}

static inline float __swap_float(float value)
{
	// The bytes are swapped as an integer, and memcpy moves them across without breaking the
	// aliasing rules.
	uint32 bits;
	memcpy(&bits, &value, sizeof(bits));
	bits = __builtin_bswap32(bits);
	memcpy(&value, &bits, sizeof(value));
	return value;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#	define B_HOST_IS_LENDIAN 1
#	define B_HOST_IS_BENDIAN 0
// Swapping twice restores the value, so both directions use the same function: 0x11223344 becomes
// 0x44332211 and back.
#	define B_HOST_TO_BENDIAN_INT32(x) __swap_int32(x)
#	define B_HOST_TO_BENDIAN_FLOAT(x) __swap_float(x)
#	define B_BENDIAN_TO_HOST_INT32(x) __swap_int32(x)
#	define B_BENDIAN_TO_HOST_FLOAT(x) __swap_float(x)
#	define B_HOST_TO_LENDIAN_INT32(x) ((uint32)(x))
#	define B_HOST_TO_LENDIAN_FLOAT(x) ((float)(x))
#	define B_LENDIAN_TO_HOST_INT32(x) ((uint32)(x))
#	define B_LENDIAN_TO_HOST_FLOAT(x) ((float)(x))
#else
#	define B_HOST_IS_LENDIAN 0
#	define B_HOST_IS_BENDIAN 1
#	define B_HOST_TO_BENDIAN_INT32(x) ((uint32)(x))
#	define B_HOST_TO_BENDIAN_FLOAT(x) ((float)(x))
#	define B_BENDIAN_TO_HOST_INT32(x) ((uint32)(x))
#	define B_BENDIAN_TO_HOST_FLOAT(x) ((float)(x))
#	define B_HOST_TO_LENDIAN_INT32(x) __swap_int32(x)
#	define B_HOST_TO_LENDIAN_FLOAT(x) __swap_float(x)
#	define B_LENDIAN_TO_HOST_INT32(x) __swap_int32(x)
#	define B_LENDIAN_TO_HOST_FLOAT(x) __swap_float(x)
#endif

#endif
