-- The demo's sound and video: the lobby music, the click, the roll under a
-- round and the win and lose sounds (sound ids 2, 1, 3, 4 and 5 of the
-- common configuration), and the intro scene played on the video panel
-- through the video manager when the main scene opens.
local Media = {}

function Media.EnterMain()
  -- The main scene again while the intro still starts: it is not started twice.
  if Media.task and Media.task.Running then return end
  SoundManager.Instance:PlayMusic(2, 0, true)
  -- A sound file missing from the content leaves the source without a clip.
  local music = SoundManager.Instance.MusicObject
  local clip = music and music.clip
  if clip then
    print(string.format("[demo] lobby music %s, %.1f s", clip.name, clip.length))
  else
    print("[demo] no lobby music (make demo generates the sounds)")
  end
  local panel = g_ResourcesManager:GetGameObject(nil, "2D/Gui/VideoPanel.prefab", false)
  if not panel then
    print("[demo] no video panel")
    require("GameLogic.Guide").Start()
    return
  end
  Media.panel = panel
  Media.bridge = UILuaBridge.Attach(panel)
  local videos = VideoManager.Instance
  videos.avMediaPlayer = panel:GetComponent("MediaPlayer")
  videos.luaBridge = Media.bridge
  Media.task = videos:initEvent("videos/intro.mp4")
  print("[demo] screen video")
end

function Media.Click()
  SoundManager.Instance:PlayEffect(1, 0, false)
end

-- The rattle under a round while the server settles it, looping until the
-- caller stops the effect id this returns.
function Media.Roll()
  return SoundManager.Instance:PlayEffect(3, 0, true)
end

function Media.Win()
  SoundManager.Instance:PlayEffect(4, 0, false)
end

function Media.Lose()
  SoundManager.Instance:PlayEffect(5, 0, false)
end

-- The picture keeps the video's shape: the screen is made as high as the
-- panel and as wide as the video's aspect gives (bars at the sides).
function Media.Fit()
  local raw = VideoManager.Instance.avMediaPlayer.target
  local picture = raw and raw.texture
  if not picture or picture.height == 0 then return end
  local screen = raw.gameObject.transform
  local height = Media.panel.transform.sizeDelta.y
  local width = math.floor(height * picture.width / picture.height + 0.5)
  screen.anchorMin = { x = 0.5, y = 0.5 }
  screen.anchorMax = { x = 0.5, y = 0.5 }
  screen.sizeDelta = { x = width, y = height }
  print(string.format("[demo] intro video %dx%d, shown %dx%d", picture.width, picture.height, width, height))
end

-- The video panel's events; true when the event was the panel's.
function Media.OnPanelEvent(bridge, event)
  if bridge ~= Media.bridge then return false end
  if event == "OnVideoReady" or event == "OnVideoEnd" then print("[demo] intro video " .. event) end
  if event == "OnVideoFirstFrameReady" then Media.Fit() end
  if event == "OnVideoEnd" then
    VideoManager.Instance:CloseVideo()
    Media.panel:SetActive(false)
    -- After the intro, the first run's guide (required here: it needs the
    -- game screen, which needs this module).
    require("GameLogic.Guide").Start()
  end
  return true
end

return Media
