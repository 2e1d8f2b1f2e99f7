// Cuts the sharp silhouette out of the blurred one, leaving the ring.
Shader "Custom/OutLineCutoff" {
  Properties {
    _MainTex ("Texture", 2D) = "white" {}
  }
}
