// The tutorial overlay: dark everywhere but the hole given by the four
// clip values (0 = left or bottom edge, 1 = right or top edge). The
// software renderer runs it as the built-in pass of the same name.
Shader "Custom/GuideMask" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1,1,1,1)
    _xMinClip ("Hole left", Float) = 0
    _yMinClip ("Hole bottom", Float) = 0
    _xMaxClip ("Hole right", Float) = 0
    _yMaxClip ("Hole top", Float) = 0
  }
}
