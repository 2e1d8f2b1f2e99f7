/*
 * Adds MediaPlayer and its path field to the shared registry from a static initializer, which the
 * language runs only once.
 */
#include "engine/video/MediaPlayerType.h"

#include "engine/bundle/ComponentRegistry.h"
#include "engine/video/MediaPlayer.h"

namespace engine::video {

void RegisterMediaPlayerType() {
    static const bool once = [] {
        ComponentRegistry::Shared().Register<MediaPlayer>("MediaPlayer").Field("targetPath", &MediaPlayer::targetPath);
        return true;
    }();
    (void)once;
}

}  // namespace engine::video
