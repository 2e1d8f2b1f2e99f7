// The selection outline's silhouette: what the outline camera sees, drawn
// flat white (the software renderer's built-in pass of the same name).
Shader "Custom/OutLine" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Outline", Color) = (1,1,1,1)
  }
}
