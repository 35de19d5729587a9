// Where an image goes on the queue's page: the model's head, the page's length, and the
// turn or scale that the job asks for.
#pragma once

#include "image_page.h"
#include "queue_model.h"

// From the job's options and its queue.
ImagePlacement PlacementFor(const char* jobOptions, const Queue& queue);
