#pragma once
// The HTTP client of the engine: asynchronous requests polled by the main
// loop and awaited by frame tasks, blocking requests for worker threads.
#include "engine/http/HttpBlocking.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpHeaders.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"
#include "engine/http/HttpSettings.h"
#include "engine/http/HttpUrl.h"
