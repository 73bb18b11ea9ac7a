import { title } from "./title-Cw3nP0aD.js";
document.title = title;
document.body.dataset.started = "yes";
