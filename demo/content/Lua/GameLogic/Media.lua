-- The demo's sound and video: the lobby music and the click (sound ids 2
-- and 1 of the common configuration), and the intro scene played on the
-- video panel through the video manager when the main scene opens.
local Media = {}

function Media.EnterMain()
  SoundManager.Instance:PlayMusic(2, 0, true)
  local panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/VideoPanel.prefab", false)
  if not panel then
    print("[demo] no video panel")
    return
  end
  Media.panel = panel
  Media.bridge = UILuaBridge.Attach(panel)
  local videos = VideoManager.Instance
  videos.avMediaPlayer = panel:GetComponent("MediaPlayer")
  videos.luaBridge = Media.bridge
  videos:initEvent("videos/intro.mp4")
end

function Media.Click()
  SoundManager.Instance:PlayEffect(1, 0, false)
end

-- The video panel's events; true when the event was the panel's.
function Media.OnPanelEvent(bridge, event)
  if bridge ~= Media.bridge then return false end
  if event == "OnVideoReady" or event == "OnVideoEnd" then print("[demo] intro video " .. event) end
  if event == "OnVideoEnd" then
    VideoManager.Instance:CloseVideo()
    Media.panel:SetActive(false)
  end
  return true
end

return Media
