// The red selection outline (CameraControl:SetOutLineShader(1)).
Shader "Custom/OutLineRed" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Outline", Color) = (1,0,0,1)
  }
}
