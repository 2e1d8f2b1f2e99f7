#pragma once
// Registers MediaPlayer with the component registry, so object templates
// can place a player ("targetPath" names its RawImage below it). Once per
// process; safe to call again.
namespace engine::video {
void RegisterMediaPlayerType();
}
