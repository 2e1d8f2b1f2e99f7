// The default user-interface shader: vertex colour times the texture.
// The software renderer draws it as a tinted blit; the source is kept for
// the shared shader bundle.
Shader "UI/Default" {
  Properties { _MainTex ("Texture", 2D) = "white" {} _Color ("Tint", Color) = (1,1,1,1) }
}
