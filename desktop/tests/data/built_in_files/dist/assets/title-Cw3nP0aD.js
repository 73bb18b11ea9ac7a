export const title = "澈屿数字云";
