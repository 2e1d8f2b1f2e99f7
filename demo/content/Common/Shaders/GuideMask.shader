// The tutorial overlay: its shade (a translucent black) everywhere but the
// hole given by the four clip values (0 = left or bottom edge, 1 = right
// or top edge). The software renderer runs it as the built-in pass of the
// same name.
Shader "Custom/GuideMask" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Shade", Color) = (0,0,0,0.72)
    _xMinClip ("Hole left", Float) = 0
    _yMinClip ("Hole bottom", Float) = 0
    _xMaxClip ("Hole right", Float) = 0
    _yMaxClip ("Hole top", Float) = 0
  }
}
