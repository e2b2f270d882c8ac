// Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

#include "Animation.h"

// gdk-pixbuf's animation interface still takes GTimeVal.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

// Plays an already decoded file through gdk-pixbuf's animation interface with two GObject types:
// one owns the frames and the table of their end times, the other is a viewer's place in them.
// NewAnimation builds the first and fills its table, which has to happen before an iterator is
// asked for. Creating and advancing an iterator both go through Show, which works out the frame
// from the time since the start. Iterators only read the animation's data, so several can share
// it, each keeping it alive by a reference.
struct KavironAnimation {
	GdkPixbufAnimation parent;
	Decoded* decoded;
	// Where each frame ends in a play, in ms; the last is a play's length.
	std::vector<gint64>* ends;
};

struct KavironAnimationClass {
	GdkPixbufAnimationClass parent;
};

// One viewer's place in an animation. Show derives frame and left from the time since start, so
// they are replaced together and never counted on.
struct KavironIter {
	GdkPixbufAnimationIter parent;
	KavironAnimation* animation;
	gint64 start;		// in ms
	size_t frame;
	// Into the frame shown, in ms; -1 once the last play has ended.
	gint64 left;
};

struct KavironIterClass {
	GdkPixbufAnimationIterClass parent;
};

GType kaviron_animation_get_type();
GType kaviron_iter_get_type();

// Defines the get_type functions and the parent_class pointers used by the finalizers; the _init
// and _class_init functions below are bound by these name prefixes.
G_DEFINE_TYPE(KavironAnimation, kaviron_animation, GDK_TYPE_PIXBUF_ANIMATION)
G_DEFINE_TYPE(KavironIter, kaviron_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)

KavironAnimation* AnimationOf(GdkPixbufAnimation* animation)
{
	return G_TYPE_CHECK_INSTANCE_CAST(animation, kaviron_animation_get_type(),
		KavironAnimation);
}

KavironIter* IterOf(GdkPixbufAnimationIter* iter)
{
	return G_TYPE_CHECK_INSTANCE_CAST(iter, kaviron_iter_get_type(),
		KavironIter);
}

gint64 Milliseconds(const GTimeVal* time)
{
	// gdk-pixbuf lets a caller pass NULL for the current time. Otherwise the seconds are widened
	// before the multiplication, so that a 32-bit tv_sec cannot overflow it.
	if (time == NULL)
		return g_get_real_time() / 1000;
	return (gint64)time->tv_sec * 1000 + time->tv_usec / 1000;
}

// Shows the frame of elapsed ms after the start; true when it changed.
gboolean Show(KavironIter* iter, gint64 elapsed)
{
	const std::vector<gint64>& ends = *iter->animation->ends;
	const Decoded& decoded = *iter->animation->decoded;
	size_t was = iter->frame;
	gint64 length = ends.back();
	// A length of 0 has to end here, before it divides. With 2 plays of 150 ms, 299 ms is still in
	// the second play, and 300 / 150 = 2 ends it.
	bool over = decoded.still || length == 0 || (decoded.plays != 0
		&& elapsed / length >= (gint64)decoded.plays);
	if (over) {
		iter->frame = decoded.frames.size() - 1;
		iter->left = -1;
	} else {
		gint64 into = elapsed % length;
		size_t frame = 0;
		// Ends at the latest on the last frame, since into is less than length. Delays of 100, 0
		// and 50 give ends of 100, 100 and 150: at 100 ms the frame without a delay is passed over
		// and the third shows, with 50 ms left.
		while (ends[frame] <= into)
			frame++;
		iter->frame = frame;
		iter->left = ends[frame] - into;
	}
	return iter->frame != was;
}

void kaviron_animation_finalize(GObject* object)
{
	KavironAnimation* animation = G_TYPE_CHECK_INSTANCE_CAST(object,
		kaviron_animation_get_type(), KavironAnimation);
	// Deleting decoded also drops its references to the frames' pixbufs.
	delete animation->decoded;
	delete animation->ends;
	G_OBJECT_CLASS(kaviron_animation_parent_class)->finalize(object);
}

gboolean kaviron_animation_is_static_image(GdkPixbufAnimation* animation)
{
	return AnimationOf(animation)->decoded->still;
}

GdkPixbuf* kaviron_animation_get_static_image(GdkPixbufAnimation* animation)
{
	// The reference stays the animation's: a caller that keeps the picture longer takes its own.
	// There has to be a first frame, which DecodeFile ensures.
	return AnimationOf(animation)->decoded->frames.front().pixbuf;
}

void kaviron_animation_get_size(GdkPixbufAnimation* animation, int* width,
	int* height)
{
	const Decoded& decoded = *AnimationOf(animation)->decoded;
	if (width != NULL)
		*width = decoded.width;
	if (height != NULL)
		*height = decoded.height;
}

GdkPixbufAnimationIter* kaviron_animation_get_iter(
	GdkPixbufAnimation* animation, const GTimeVal* start)
{
	KavironIter* iter = IterOf(GDK_PIXBUF_ANIMATION_ITER(
		g_object_new(kaviron_iter_get_type(), NULL)));
	// Set before Show, which reads the frames through it; the reference keeps them until the
	// iterator is finalized.
	iter->animation = AnimationOf(animation);
	g_object_ref(animation);
	iter->start = Milliseconds(start);
	iter->frame = 0;
	Show(iter, 0);
	return GDK_PIXBUF_ANIMATION_ITER(iter);
}

void kaviron_animation_class_init(KavironAnimationClass* type)
{
	G_OBJECT_CLASS(type)->finalize = kaviron_animation_finalize;
	GdkPixbufAnimationClass* animation = GDK_PIXBUF_ANIMATION_CLASS(type);
	animation->is_static_image = kaviron_animation_is_static_image;
	animation->get_static_image = kaviron_animation_get_static_image;
	animation->get_size = kaviron_animation_get_size;
	animation->get_iter = kaviron_animation_get_iter;
}

void kaviron_animation_init(KavironAnimation* animation)
{
	animation->decoded = NULL;
	animation->ends = NULL;
}

void kaviron_iter_finalize(GObject* object)
{
	KavironIter* iter = G_TYPE_CHECK_INSTANCE_CAST(object,
		kaviron_iter_get_type(), KavironIter);
	if (iter->animation != NULL)
		g_object_unref(iter->animation);
	G_OBJECT_CLASS(kaviron_iter_parent_class)->finalize(object);
}

int kaviron_iter_get_delay_time(GdkPixbufAnimationIter* iter)
{
	// Fits an int, as it is at most the delay of the frame shown; -1 tells gdk-pixbuf that the
	// frame stays for good.
	return (int)IterOf(iter)->left;
}

GdkPixbuf* kaviron_iter_get_pixbuf(GdkPixbufAnimationIter* iter)
{
	KavironIter* own = IterOf(iter);
	return own->animation->decoded->frames[own->frame].pixbuf;
}

// The whole file is read before the animation exists.
gboolean kaviron_iter_on_currently_loading_frame(GdkPixbufAnimationIter*)
{
	return FALSE;
}

gboolean kaviron_iter_advance(GdkPixbufAnimationIter* iter,
	const GTimeVal* now)
{
	KavironIter* own = IterOf(iter);
	gint64 at = Milliseconds(now);
	// A clock set back starts the animation again, as gdk-pixbuf's own do.
	if (at < own->start)
		own->start = at;
	// Counted from the start and not from the last call, so late or missed calls skip frames
	// without delaying the rest.
	return Show(own, at - own->start);
}

void kaviron_iter_class_init(KavironIterClass* type)
{
	G_OBJECT_CLASS(type)->finalize = kaviron_iter_finalize;
	GdkPixbufAnimationIterClass* iter = GDK_PIXBUF_ANIMATION_ITER_CLASS(type);
	iter->get_delay_time = kaviron_iter_get_delay_time;
	iter->get_pixbuf = kaviron_iter_get_pixbuf;
	iter->on_currently_loading_frame = kaviron_iter_on_currently_loading_frame;
	iter->advance = kaviron_iter_advance;
}

void kaviron_iter_init(KavironIter* iter)
{
	iter->animation = NULL;
	iter->start = 0;
	iter->frame = 0;
	iter->left = -1;
}

}	// namespace


GdkPixbufAnimation* NewAnimation(Decoded* decoded)
{
	KavironAnimation* animation = AnimationOf(GDK_PIXBUF_ANIMATION(
		g_object_new(kaviron_animation_get_type(), NULL)));
	// The animation owns decoded from here on, and its finalizer deletes it.
	animation->decoded = decoded;
	animation->ends = new std::vector<gint64>;
	gint64 end = 0;
	for (const DecodedFrame& frame : decoded->frames) {
		// Delays of 40, 60 and 100 become ends of 40, 100 and 200; the sum is 64 bits wide, since
		// many int delays can exceed an int.
		end += frame.delay;
		animation->ends->push_back(end);
	}
	return GDK_PIXBUF_ANIMATION(animation);
}

G_GNUC_END_IGNORE_DEPRECATIONS
